/*
 * Shows one product in a single content slot, which render() fills with a loading, error, empty,
 * view or edit widget according to the bloc's state. User actions become bloc events, and the
 * resulting states come back through onState(), which shows messages, closes the page after a
 * success or a deletion, and otherwise renders. The pointers into the content belong to one mode,
 * and replaceContent() clears them when another mode takes over. In the view the header floats
 * over the scroll area, so placeHeader() must run after each scroll or resize. Leaving the page
 * ends in closeWith(), which tells the opener whether to read the product again.
 */
#include "feature/product/presentation/product_detail_page.h"

#include "core/widgets/menu_placement.h"
#include "core/di/service_locator.h"
#include "core/services/auth_service.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/permission_checker.h"
#include "core/services/currency_settings_reader.h"
#include "feature/product/domain/product_repository.h"
#include "feature/product/presentation/detail/product_detail_header.h"
#include "feature/product/presentation/detail/product_detail_sections.h"
#include "feature/product/presentation/edit/edit_product_wizard.h"
#include "feature/product/presentation/product_detail_bloc.h"
#include "feature/product/presentation/widgets/product_card_values.h"
#include "core/widgets/busy_spinner.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace product {

namespace {

using namespace product_detail_event;

// The resource name that goes with each action name in this page's permission checks.
const QString kResource = QStringLiteral("product");
const QColor kDanger(0xD3, 0x2F, 0x2F);

// A white icon on a dark translucent square: readable over any picture.
QToolButton *iconContainer(QChar glyph, const QString &name, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    // The glyph is a code point of the icon font, so it shows as an icon only with the font family
    // set in the style sheet below.
    button->setText(glyph);
    button->setFixedSize(40, 40);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton{font-family:'%1';font-size:22px;color:white;border:none;"
                                         "border-radius:10px;background:rgba(0,0,0,0.38);}"
                                         "QToolButton:hover{background:rgba(0,0,0,0.5);}")
                              .arg(materialIconFontFamily()));
    return button;
}

QToolButton *roundedBackButton(ProductDetailPage *page, QWidget *parent) {
    auto *button = iconContainer(QChar(0xE5C4), QStringLiteral("product_detail_back"), parent);
    button->setToolTip(i18n(QStringLiteral("common.back")));
    // The page is the connection's context, so no click reaches it once it is destroyed. Going
    // through requestBack means unsaved edits are asked about first.
    QObject::connect(button, &QToolButton::clicked, page, [page] { page->requestBack(); });
    return button;
}

QWidget *savingIndicatorFor(std::optional<double> progress, QWidget *parent) {
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("product_saving_indicator"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#product_saving_indicator{background:rgba(0,0,0,0.38);border-radius:10px;}"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(10, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(new BusySpinner(16, Qt::white, box));
    // A progress of 0.426 is shown as 43: it is scaled to 42.6, kept between 0 and 100 and printed
    // without decimals. Without a progress value the plain saving text is used.
    const QString text =
        progress ? i18n(QStringLiteral("product.edit.saving.uploading"),
                        {{QStringLiteral("pct"), QString::number(std::clamp(*progress * 100.0, 0.0, 100.0), 'f', 0)}})
                 : i18n(QStringLiteral("product.edit.saving.saving"));
    auto *label = new QLabel(text, box);
    label->setObjectName(QStringLiteral("product_saving_label"));
    label->setStyleSheet(QStringLiteral("color:white;font-weight:600;"));
    row->addWidget(label);
    return box;
}

// One placeholder block; its band sweeps as the view's animation runs.
class ShimmerBlock final : public QWidget {
public:
    // The blocks share one animation, so their bands move in step. A height of 0 or less sets no
    // fixed height and leaves it to the layout.
    ShimmerBlock(int height, QVariantAnimation *sweep, QWidget *parent) : QWidget(parent), sweep_(sweep) {
        setObjectName(QStringLiteral("product_shimmer_block"));
        if (height > 0) setFixedHeight(height);
        connect(sweep, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor full(0xE3, 0xE5, 0xEA);
        QColor light = full;
        light.setAlphaF(0.45);
        const double at = sweep_->currentValue().toDouble();
        const double w = width();
        // The band is as wide as the block and travels from just left of it to just right of it.
        // For a width of 300 it spans -300 to 0 at the start, 0 to 300 halfway with the light
        // centre at 150, and 300 to 600 at the end. Both ends leave the block in the full colour,
        // so the loop restarts without a jump.
        QLinearGradient band(QPointF(-w + at * 2 * w, 0), QPointF(at * 2 * w, 0));
        band.setColorAt(0, full);
        band.setColorAt(0.5, light);
        band.setColorAt(1, full);
        QPainterPath path;
        path.addRoundedRect(rect(), 12, 12);
        p.fillPath(path, band);
    }

private:
    // Not owned: the animation and the blocks are children of the same loading view.
    QVariantAnimation *sweep_;
};

// The detail's layout in shimmering blocks while the product loads.
QWidget *loadingView(ProductDetailPage *page) {
    // Made without a parent; replaceContent gives it one when it puts it in the page.
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("product_detail_loading"));
    auto *sweep = new QVariantAnimation(view);
    sweep->setStartValue(0.0);
    sweep->setEndValue(1.0);
    sweep->setDuration(1400);
    sweep->setEasingCurve(QEasingCurve::InOutCubic);
    // Runs until the view is destroyed; as the view's child the animation goes with it.
    sweep->setLoopCount(-1);
    sweep->start();
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // As tall as the expanded header of the real view, so the content below does not jump when the
    // product arrives. It carries a working back button, so the page can be left while loading.
    auto *header = new ShimmerBlock(ProductDetailPage::kExpandedHeader, sweep, view);
    auto *overlay = new QHBoxLayout(header);
    overlay->setContentsMargins(8, 8, 8, 8);
    overlay->addWidget(roundedBackButton(page, header), 0, Qt::AlignTop | Qt::AlignLeft);
    column->addWidget(header);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 0, 16, 16);
    body->setSpacing(16);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    // Equal stretch shares the row's width evenly among the four blocks.
    for (int i = 0; i < 4; ++i) row->addWidget(new ShimmerBlock(72, sweep, view), 1);
    body->addLayout(row);
    for (int height : {140, 120, 180}) body->addWidget(new ShimmerBlock(height, sweep, view));
    body->addStretch();
    column->addLayout(body, 1);
    return view;
}

// Built from the given message alone; the retry action is passed in, so this function knows
// nothing of how the product is loaded.
QWidget *errorView(ProductDetailPage *page, const QString &message, std::function<void()> retry) {
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("product_detail_error"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QWidget(view);
    bar->setFixedHeight(ProductDetailPage::kPinnedHeader);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 8, 0);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("product_detail_back"));
    back->setText(QChar(0xE5C4));
    back->setAutoRaise(true);
    back->setStyleSheet(QStringLiteral("QToolButton{font-family:'%1';font-size:22px;border:none;}").arg(materialIconFontFamily()));
    QObject::connect(back, &QToolButton::clicked, page, [page] { page->requestBack(); });
    barRow->addWidget(back);
    barRow->addStretch();
    column->addWidget(bar);
    column->addStretch();
    auto *icon = new QLabel(QString(QChar(0xE000)), view);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("font-family:'%1';font-size:56px;color:%2;").arg(materialIconFontFamily(), kDanger.name()));
    column->addWidget(icon);
    auto *title = new QLabel(i18n(QStringLiteral("product.detail.error.title")), view);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size:18px;font-weight:700;"));
    column->addWidget(title);
    auto *text = new QLabel(message, view);
    text->setObjectName(QStringLiteral("product_detail_error_message"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color:#616161;"));
    column->addWidget(text);
    auto *retryButton = new QPushButton(QString(QChar(0xE5D5)) + QLatin1Char(' ') + i18n(QStringLiteral("common.retry")), view);
    retryButton->setObjectName(QStringLiteral("product_detail_retry"));
    retryButton->setCursor(Qt::PointingHandCursor);
    // The view is the context, so the retry action is dropped together with the view it belongs
    // to.
    QObject::connect(retryButton, &QPushButton::clicked, view, std::move(retry));
    auto *retryRow = new QHBoxLayout;
    retryRow->addStretch();
    retryRow->addWidget(retryButton);
    retryRow->addStretch();
    column->addLayout(retryRow);
    column->addStretch();
    return view;
}

// Both services are optional: if one is not registered, its option keeps its default. The access
// token is read when the view is built, so a rebuilt view takes the one current at that time.
ResponsiveProductDetailSections::Options sectionOptions() {
    ResponsiveProductDetailSections::Options options;
    if (sl.isRegistered<CurrencySettingsReader>()) options.currency = sl.get<CurrencySettingsReader>();
    if (sl.isRegistered<AuthService>()) options.accessToken = sl.get<AuthService>()->getAccessToken();
    return options;
}

// Keeps the floating header over the top of its column.
class HeaderColumn final : public QWidget {
public:
    using QWidget::QWidget;
    // Called after the base class has handled the resize. The header is not in the column's
    // layout, so without this call it would keep its old width.
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        if (onResize) onResize();
    }
};

QLabel *dialogText(QWidget *parent, const QString &text, const char *style) {
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QString::fromLatin1(style));
    return label;
}

// A question whose yes is red; true only for that yes (a dismissal answers nothing).
QCoro::Task<bool> askWithRedYes(QWidget *context, ConfirmDialogOptions options) {
    // The options are a copy, so these colours replace whatever the caller had set without
    // changing the caller's own.
    options.confirmColor = kDanger;
    options.onConfirmColor = Qt::white;
    QPointer<ModalSheet> dialog = showConfirmDialog(context, options);
    auto waiting = dialog->result();
    const QVariant answer = co_await std::move(waiting);
    // An invalid answer, as from a dismissed dialog, counts as no, so nothing is deleted or
    // discarded without the explicit yes.
    co_return answer.isValid() && answer.toBool();
}

} // namespace

// The order here is the order of the rows in the status sheet.
QList<ProductStatus> offeredStatuses() {
    return {ProductStatus::active, ProductStatus::outOfStock, ProductStatus::inactive, ProductStatus::archived};
}

ProductDetailPage::ProductDetailPage(QString productId, QString transitionTag, QWidget *parent)
    : QWidget(parent),
      productId_(std::move(productId)),
      transitionTag_(std::move(transitionTag)),
      bloc_(std::make_shared<ProductDetailBloc>(sl.get<ProductRepository>())) {
    setObjectName(QStringLiteral("ProductDetailPage"));
    // A QWidget subclass that does not paint itself needs this attribute for its style sheet
    // background to appear.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#ProductDetailPage{background:#F5F6FA;}"));
    // Lets the page take the keyboard focus by click and by Tab, so that the back keys reach
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // Listening starts before load() so that the loading state and the answer both reach onState.
    // The starting state is no change, so it is rendered by hand below.
    subscription_ = bloc_->listen(this, [this](const ProductDetailState &previous, const ProductDetailState &current) {
        onState(previous, current);
    });
    render(bloc_->state());
    load();
}

ResponsiveProductDetailSections *ProductDetailPage::sections() const { return sections_; }
EditProductWizard *ProductDetailPage::wizard() const { return wizard_; }

ProductDetailPage::~ProductDetailPage() {
    // Cut before close(), so that nothing the bloc still does can call into a page that is being
    // destroyed. Others may hold the bloc longer than the page does, so it is closed explicitly.
    QObject::disconnect(subscription_);
    bloc_->close();
}

// The header gives up one pixel for each pixel scrolled until only the pinned height is left: an
// offset of 50 gives kExpandedHeader - 50 or kPinnedHeader, whichever is larger. A negative offset
// stretches it, so -30 gives kExpandedHeader + 30.
int ProductDetailPage::headerHeight(int scrollOffset) {
    if (scrollOffset < 0) return kExpandedHeader - scrollOffset;
    return std::max(kPinnedHeader, kExpandedHeader - scrollOffset);
}

// The widest limit is tested first, and a window exactly at a limit already gets that limit's
// margin.
int ProductDetailPage::sideMargin(int windowWidth) {
    if (windowWidth >= breakpoints::desktop) return 32;
    if (windowWidth >= breakpoints::tablet) return 24;
    return 16;
}

// Below kWideFrom the content has the whole window; from there on it stops growing at
// kWideMaxWidth.
int ProductDetailPage::contentWidth(int windowWidth) {
    return windowWidth >= kWideFrom ? std::min(windowWidth, kWideMaxWidth) : windowWidth;
}

// Each entry needs its own permission, and changing the status asks for "publish", not "update".
// Without a checker the list is empty, and openMenu then shows no menu. The order of the tests is
// the order in the menu.
QList<DetailMenuEntry> ProductDetailPage::menuEntries(const PermissionChecker *permissions) {
    QList<DetailMenuEntry> out;
    if (!permissions) return out;
    if (permissions->hasPermission(QStringLiteral("publish"), kResource)) out << DetailMenuEntry::status;
    if (permissions->hasPermission(QStringLiteral("update"), kResource)) out << DetailMenuEntry::edit;
    if (permissions->hasPermission(QStringLiteral("delete"), kResource)) out << DetailMenuEntry::remove;
    return out;
}

// Used for the first load and again by the error view's retry button.
void ProductDetailPage::load() { bloc_->add(Load{{productId_, std::nullopt}}); }

void ProductDetailPage::onState(const ProductDetailState &previous, const ProductDetailState &current) {
    // Remembered apart from the state, because the bloc clears its flag when the edit ends while
    // the opener must still learn of the change when the page closes.
    if (current.variantsSavedInEdit) variantsChangedOnServer_ = true;
    // Typing in a field or changing the step also publishes a state. Without this test a message
    // still held in the state would pop up again with each of them.
    const bool noticed = previous.isEditing != current.isEditing || previous.successMessage != current.successMessage ||
                         previous.errorMessage != current.errorMessage || previous.status != current.status;
    if (noticed) {
        // A save, a status change and a deletion each end here: the message is shown and the page
        // closes without rendering the new state. A listing request sets no success message and so
        // goes on to render.
        if (current.successMessage) {
            AppMessage::success(this, *current.successMessage);
            closeWith(true);
            return;
        }
        if (current.errorMessage && current.status != ProductDetailStatus::loading)
            AppMessage::error(this, *current.errorMessage);
        // Covers a deleted state that carries no success message, since the branch above has
        // already returned for one that does.
        if (current.status == ProductDetailStatus::deleted) {
            closeWith(true);
            return;
        }
    }
    render(current);
}

void ProductDetailPage::render(const ProductDetailState &state) {
    // After closeWith() a late state must not build new content in a page that is on its way out.
    if (closed_) return;
    if (state.isEditing) {
        // An open wizard is handed the new state and not rebuilt, since a new one would replace
        // its widgets with every keystroke that publishes a state.
        if (mode_ == QLatin1String("edit") && wizard_) {
            wizard_->setState(state);
            return;
        }
        EditProductWizard::Actions actions;
        // The wizard's uploads run on after a discard or a save: what they report then is no edit.
        auto owner = std::make_shared<QPointer<EditProductWizard>>();
        actions.fieldChanged = [this, owner](QString key, JsonValue value) {
            // Three conditions must hold for a report to count: this wizard still exists, it is
            // the one on show, and the edit is still on. The owner is filled in after
            // construction, because the actions must exist first; until then reports are dropped
            // as well.
            if (!*owner || *owner != wizard_ || !bloc_->state().isEditing) return;
            bloc_->add(FieldUpdated{std::move(key), std::move(value)});
        };
        actions.variantRowsChanged = [this, owner](QList<JsonValue> rows) {
            if (!*owner || *owner != wizard_ || !bloc_->state().isEditing) return;
            bloc_->add(VariantRowsUpdated{std::move(rows)});
        };
        actions.stepChanged = [this](int step) { bloc_->add(StepChanged{step}); };
        actions.save = [this] { bloc_->add(Saved{}); };
        // Closing may have to ask a question, so it runs as a detached coroutine and the wizard's
        // callback returns at once.
        actions.close = [this] { detached(closeWizard(), "[ProductDetailPage]"); };
        auto *wizard = new EditProductWizard(state, std::move(actions));
        *owner = wizard;
        wizard->setObjectName(QStringLiteral("edit"));
        replaceContent(wizard, QStringLiteral("edit"), true);
        wizard_ = wizard;
        return;
    }
    switch (state.status) {
    case ProductDetailStatus::loading:
        // Built only when it is not already on show, so further loading states do not restart the
        // shimmer.
        if (mode_ != QLatin1String("loading")) replaceContent(loadingView(this), QStringLiteral("loading"), false);
        return;
    case ProductDetailStatus::error:
        // Replaced on every render in this status, so the text is that of the latest failure. A
        // general message stands in when the state has none.
        replaceContent(errorView(this,
                                 state.errorMessage.value_or(i18n(QStringLiteral("product.detail.error.message"))),
                                 [this] { load(); }),
                       QStringLiteral("error"), false);
        return;
    default: break;
    }
    // Neither loading nor failed, but with nothing to show: a blank widget fills the slot. The
    // code below relies on this test when it dereferences the product.
    if (!state.product) {
        replaceContent(new QWidget, QStringLiteral("empty"), false);
        return;
    }
    if (mode_ == QLatin1String("view") && sections_ && imageHeader_) {
        // Drawn again in place: the sections keep what they show (picture, listing state).
        const bool saving = state.status == ProductDetailStatus::saving;
        sections_->setProduct(*state.product, saving);
        imageHeader_->setProduct(*state.product);
        fillActions(state);
        return;
    }
    // buildView stores the new header, sections and scroll pointers before replaceContent runs,
    // and replaceContent keeps them because the mode is "view". Only a return from the edit fades
    // in; mode_ still names the old mode when it is compared here.
    replaceContent(buildView(state), QStringLiteral("view"), mode_ == QLatin1String("edit"));
}

void ProductDetailPage::replaceContent(QWidget *content, const QString &mode, bool fade) {
    auto *root = static_cast<QVBoxLayout *>(layout());
    if (content_) {
        // Hidden and taken out of the layout at once, but deleted later: the change is often
        // started by a signal from a widget inside this content, such as the retry button, which
        // must outlive its own handler.
        content_->hide();
        root->removeWidget(content_);
        content_->deleteLater();
    }
    // The old content is about to be deleted, so pointers into it that the new mode does not use
    // are cleared. Code such as placeHeader and fillActions relies on finding them null.
    if (mode != QLatin1String("edit")) wizard_ = nullptr;
    if (mode != QLatin1String("view")) {
        header_ = nullptr;
        sections_ = nullptr;
        imageHeader_ = nullptr;
        actionSlot_ = nullptr;
        scroll_ = nullptr;
        column_ = nullptr;
        menuButton_ = nullptr;
        savingIndicator_ = nullptr;
    }
    content->setParent(this);
    root->addWidget(content);
    content_ = content;
    mode_ = mode;
    content->show();
    if (fade) {
        auto *effect = new QGraphicsOpacityEffect(content);
        content->setGraphicsEffect(effect);
        auto *animation = new QPropertyAnimation(effect, "opacity", content);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(kFadeMs);
        // The effect is removed once the fade is done, since the content would otherwise go on
        // being painted through it. The animation is the content's child, so replacing the content
        // in mid-fade ends it too.
        connect(animation, &QPropertyAnimation::finished, content, [content] { content->setGraphicsEffect(nullptr); });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

// Needs a product in the state; both callers check that first. It also stores the page's pointers
// into the new view, so its result has to be put in place with replaceContent under the mode
// "view".
QWidget *ProductDetailPage::buildView(const ProductDetailState &state) {
    const int windowWidth = window()->width();
    const bool saving = state.status == ProductDetailStatus::saving;
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("view"));
    auto *row = new QHBoxLayout(view);
    row->setContentsMargins(0, 0, 0, 0);
    auto *column = new HeaderColumn(view);
    column->setObjectName(QStringLiteral("product_detail_column"));
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (windowWidth >= kWideFrom) {
        // The column takes all it may; what is left of a wide window goes evenly to both sides.
        column->setMaximumWidth(kWideMaxWidth);
        row->addStretch(1);
        row->addWidget(column, 1000);
        row->addStretch(1);
    } else {
        row->addWidget(column);
    }
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);

    auto *scroll = new QScrollArea(column);
    scroll->setObjectName(QStringLiteral("product_detail_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("product_detail_inner"));
    inner->setStyleSheet(QStringLiteral("#product_detail_inner{background:transparent;}"));
    auto *body = new QVBoxLayout(inner);
    // Keeps the space under the floating header free. The header shrinks as fast as the content
    // moves up, so the two stay in contact until the pinned height is reached.
    body->setContentsMargins(0, kExpandedHeader, 0, 0);
    body->setSpacing(0);
    auto *margins = new QWidget(inner);
    auto *marginBox = new QVBoxLayout(margins);
    const int margin = sideMargin(windowWidth);
    marginBox->setContentsMargins(margin, 16, margin, 0);
    auto options = sectionOptions();
    const auto permissions = HolderScope::find<PermissionChecker>(this);
    // Asking for a listing takes both permissions; without a checker it is not offered.
    options.mayRequestListing = permissions && permissions->hasPermission(QStringLiteral("update"), kResource) &&
                                permissions->hasPermission(QStringLiteral("publish"), kResource);
    auto *sections = new ResponsiveProductDetailSections(*state.product, saving, std::move(options), margins);
    connect(sections, &ResponsiveProductDetailSections::marketplaceListingRequested, this,
            [this] { bloc_->add(MarketplaceListingRequested{}); });
    marginBox->addWidget(sections);
    body->addWidget(margins);
    sections_ = sections;
    scroll->setWidget(inner);
    stack->addWidget(scroll);

    scroll_ = scroll;
    column_ = column;
    // The header is a child of the column but not in its layout, which is how it can lie over the
    // scroll area. Its place therefore has to be set by hand when the column is resized or the
    // content scrolls.
    header_ = buildHeader(state, column);
    column->onResize = [this] { placeHeader(); };
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeHeader(); });
    // The first placing comes last, because placeHeader does nothing until the header, the scroll
    // area and the column are all stored.
    placeHeader();
    return view;
}

QWidget *ProductDetailPage::buildHeader(const ProductDetailState &state, QWidget *parent) {
    const Product &product = *state.product;
    auto *header = new QWidget(parent);
    header->setObjectName(QStringLiteral("product_detail_header"));
    auto *layers = new QStackedLayout(header);
    // The picture is the only widget in this layout and fills the header at any height. The back
    // button and the actions are plain children placed by hand above it.
    layers->setStackingMode(QStackedLayout::StackAll);
    auto *picture = new ProductImageHeader(product, transitionTag_, header);
    imageHeader_ = picture;
    // Only the buttons take the pointer; the pictures beneath still turn by swipe and click.
    auto *back = roundedBackButton(this, header);
    back->move(8, 8);
    auto *actions = new QWidget(header);
    actions->setObjectName(QStringLiteral("product_detail_header_actions"));
    auto *slot = new QHBoxLayout(actions);
    slot->setContentsMargins(0, 0, 0, 0);
    // Stored before fillActions is called, which returns at once without a slot.
    actionSlot_ = actions;
    layers->addWidget(picture);
    fillActions(state);
    back->raise();
    header->raise();
    return header;
}

// Puts one widget in the slot: the progress indicator while something is saving, the menu button
// otherwise. Run on each render of the view, so the menu comes back when the save ends.
void ProductDetailPage::fillActions(const ProductDetailState &state) {
    if (!actionSlot_) return;
    // Only direct children are taken, since their own children go with them. They are hidden at
    // once and deleted later, because one of them may be the button whose click led here.
    for (QWidget *old : actionSlot_->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    // Both are cleared before one is set again. While saving, menuButton_ stays null, so openMenu
    // does nothing.
    menuButton_ = nullptr;
    savingIndicator_ = nullptr;
    QWidget *shown = nullptr;
    if (state.status == ProductDetailStatus::saving) {
        savingIndicator_ = savingIndicatorFor(state.uploadProgress, actionSlot_);
        shown = savingIndicator_;
    } else {
        auto *menu = iconContainer(QChar(0xE5D4), QStringLiteral("product_detail_menu"), actionSlot_);
        connect(menu, &QToolButton::clicked, this, [this] { openMenu(); });
        menuButton_ = menu;
        shown = menu;
    }
    actionSlot_->layout()->addWidget(shown);
    // Shown before adjustSize, because a layout leaves hidden widgets out of its size and the slot
    // would come out too small.
    shown->show();
    actionSlot_->adjustSize();
    placeHeader();
}

void ProductDetailPage::placeHeader() {
    // This can run while a view is still being built or after its pointers have been cleared, so
    // each part is checked.
    if (!header_ || !scroll_ || !column_) return;
    const int height = headerHeight(scroll_->verticalScrollBar()->value());
    // A visible scroll bar keeps its own strip at the right; the header would otherwise cover its
    // top.
    const int barWidth = scroll_->verticalScrollBar()->isVisible() ? scroll_->verticalScrollBar()->width() : 0;
    header_->setGeometry(0, 0, column_->width() - barWidth, height);
    if (actionSlot_) {
        actionSlot_->adjustSize();
        // Keeps the slot 8 pixels from the right edge: in a header 400 wide, a slot of 40 starts
        // at 352. The slot is sized first, because the saving label's width changes with its text.
        actionSlot_->move(header_->width() - actionSlot_->width() - 8, 8);
        actionSlot_->raise();
    }
    header_->raise();
}

void ProductDetailPage::openMenu() {
    if (!menuButton_) return;
    // Permissions are looked up each time the menu opens, so a change since the last time is taken
    // into account.
    const auto entries = menuEntries(HolderScope::find<PermissionChecker>(this).get());
    if (entries.isEmpty()) return;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("product_detail_actions"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const DetailMenuEntry entry : entries) {
        QString label;
        QString name;
        QChar glyph;
        // The default for an entry's icon; the status entry takes the normal text colour and the
        // delete entry the red one.
        QColor color = palette().color(QPalette::Highlight);
        switch (entry) {
        case DetailMenuEntry::status:
            label = i18n(QStringLiteral("product.detail.actions.change_status"));
            name = QStringLiteral("status");
            glyph = QChar(0xE8D4);
            color = palette().color(QPalette::WindowText);
            break;
        case DetailMenuEntry::edit:
            label = i18n(QStringLiteral("product.detail.actions.edit"));
            name = QStringLiteral("edit");
            glyph = QChar(0xE3C9);
            break;
        case DetailMenuEntry::remove:
            label = i18n(QStringLiteral("product.detail.actions.delete"));
            name = QStringLiteral("delete");
            glyph = QChar(0xE872);
            color = kDanger;
            break;
        }
        QPixmap icon(20, 20);
        icon.fill(Qt::transparent);
        {
            // The glyph is painted into a pixmap because the action's text uses the menu's font,
            // not the icon font. The inner block ends the painter before the pixmap is handed to
            // the icon.
            QPainter p(&icon);
            QFont font(materialIconFontFamily());
            font.setPixelSize(18);
            p.setFont(font);
            p.setPen(color);
            p.drawText(icon.rect(), Qt::AlignCenter, QString(glyph));
        }
        QAction *action = menu->addAction(QIcon(icon), label);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, [this, entry] { chooseMenuEntry(entry); });
    }
    popupMenuFrom(menu, menuButton_);
}

// Editing starts at once, while a status change and a deletion first open a sheet or a question.
// EditToggled works both ways, but this menu exists only in the view, so here it enters the edit.
void ProductDetailPage::chooseMenuEntry(DetailMenuEntry entry) {
    const auto &state = bloc_->state();
    switch (entry) {
    case DetailMenuEntry::status:
        if (state.product) detached(showStatusSheet(state.product->status), "[ProductDetailPage]");
        break;
    case DetailMenuEntry::edit: bloc_->add(EditToggled{}); break;
    case DetailMenuEntry::remove: detached(confirmDelete(), "[ProductDetailPage]"); break;
    }
}

QCoro::Task<> ProductDetailPage::showStatusSheet(ProductStatus current) {
    // The page can be destroyed while the sheet is open, so it is checked after the await before
    // the bloc is used.
    QPointer<ProductDetailPage> self(this);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("product_status_sheet"));
    // Takes 55 percent of the window's height but at least 240: a window 800 high gives 440, one
    // 400 high would give 220 and gets 240.
    content->setFixedHeight(std::max(240, int(window()->height() * 0.55)));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(6);
    auto *title = new QLabel(i18n(QStringLiteral("product.detail.actions.change_status")), content);
    title->setStyleSheet(QStringLiteral("font-size:16px;font-weight:700;padding:4px 4px 8px 4px;"));
    column->addWidget(title);
    for (const ProductStatus status : offeredStatuses()) {
        const auto pill = card_values::statusPill(status);
        const bool isCurrent = status == current;
        auto *row = new QPushButton(content);
        row->setObjectName(QStringLiteral("status_row_") + codeName(status));
        // The current status is marked but cannot be chosen, so the sheet sends no change to the
        // status the product already has.
        row->setEnabled(!isCurrent);
        row->setCursor(Qt::PointingHandCursor);
        row->setMinimumHeight(48);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(14, 0, 14, 0);
        auto *dot = new QLabel(row);
        dot->setFixedSize(12, 12);
        dot->setStyleSheet(QStringLiteral("background:%1;border-radius:6px;").arg(pill.color.name()));
        line->addWidget(dot);
        auto *label = new QLabel(i18n(card_values::statusLabelKey(status)), row);
        label->setObjectName(QStringLiteral("status_label"));
        label->setStyleSheet(isCurrent ? QStringLiteral("color:%1;font-weight:700;").arg(pill.color.name()) : QString());
        line->addWidget(label, 1);
        if (isCurrent) {
            auto *check = new QLabel(QString(QChar(0xE5CA)), row);
            check->setObjectName(QStringLiteral("status_check"));
            check->setStyleSheet(QStringLiteral("font-family:'%1';font-size:20px;color:%2;")
                                     .arg(materialIconFontFamily(), pill.color.name()));
            line->addWidget(check);
        }
        QColor tint = pill.color;
        tint.setAlphaF(0.12);
        // HexArgb writes the colour with its alpha; the plain name would drop it and fill the row
        // with the solid status colour.
        row->setStyleSheet(QStringLiteral("QPushButton{border:none;border-radius:12px;text-align:left;background:%1;}"
                                          "QPushButton:hover{background:#EEF0F4;}")
                               .arg(isCurrent ? tint.name(QColor::HexArgb) : QStringLiteral("transparent")));
        // The sheet is looked up when the row is clicked, as it does not exist yet while the rows
        // are made. It closes with the status as a number, which is turned back into the enum
        // after the await.
        connect(row, &QPushButton::clicked, row, [row, status] {
            if (auto *sheet = ModalSheet::of(row)) sheet->closeWith(int(status));
        });
        column->addWidget(row);
    }
    column->addStretch();
    QPointer<ModalSheet> sheet =
        ModalSheet::show(this, content, {.showDragHandle = true, .scrollControlled = true});
    auto waiting = sheet->result();
    const QVariant chosen = co_await std::move(waiting);
    // An invalid answer means the sheet was dismissed without a choice, and nothing is sent.
    if (!self || !chosen.isValid()) co_return;
    bloc_->add(StatusChanged{ProductStatus(chosen.toInt())});
}

QCoro::Task<> ProductDetailPage::confirmDelete() {
    // Held by the coroutine itself, so nothing of the page is touched after the question, even if
    // the page has gone by then.
    auto bloc = bloc_;
    ConfirmDialogOptions options;
    options.objectName = QStringLiteral("product_delete_dialog");
    options.title = [](QWidget *parent) {
        auto *label = new QLabel(parent);
        // Rich text lets one label mix the icon font's glyph with the title in the normal font.
        // The translated title is escaped, so a character such as < in it is shown and not read as
        // markup.
        label->setTextFormat(Qt::RichText);
        label->setText(QStringLiteral("<span style=\"font-family:'%1';color:%2;\">&#xE002;</span> %3")
                           .arg(materialIconFontFamily(), kDanger.name(),
                                i18n(QStringLiteral("product.detail.delete.title")).toHtmlEscaped()));
        label->setStyleSheet(QStringLiteral("font-size:18px;font-weight:700;"));
        return label;
    };
    options.message = [](QWidget *parent) {
        return dialogText(parent, i18n(QStringLiteral("product.detail.delete.message")), "color:#424242;");
    };
    options.cancelText = i18n(QStringLiteral("common.cancel"));
    options.confirmText = i18n(QStringLiteral("common.delete"));
    options.cancelName = QStringLiteral("product_delete_cancel");
    options.confirmName = QStringLiteral("product_delete_confirm");
    auto asking = askWithRedYes(this, std::move(options));
    const bool confirmed = co_await std::move(asking);
    if (confirmed) bloc->add(Deleted{});
}

// Only asks and reports the answer; dropping the edits is left to the caller. Keeping on editing
// and dismissing the dialog both give false.
QCoro::Task<bool> ProductDetailPage::confirmDiscard() {
    ConfirmDialogOptions options;
    options.objectName = QStringLiteral("product_discard_dialog");
    options.title = [](QWidget *parent) {
        return dialogText(parent, i18n(QStringLiteral("product.detail.discard.title")), "font-size:18px;font-weight:700;");
    };
    // The variant manager saves as the seller works: the question says those changes stay.
    const QString message = i18n(bloc_->state().variantsSavedInEdit ? QStringLiteral("product.detail.discard.message_variants_saved")
                                                                     : QStringLiteral("product.detail.discard.message"));
    options.message = [message](QWidget *parent) { return dialogText(parent, message, "color:#424242;"); };
    options.cancelText = i18n(QStringLiteral("product.detail.discard.keep_editing"));
    options.confirmText = i18n(QStringLiteral("product.edit.discard"));
    options.cancelName = QStringLiteral("product_discard_keep");
    options.confirmName = QStringLiteral("product_discard_confirm");
    auto asking = askWithRedYes(this, std::move(options));
    const bool discard = co_await std::move(asking);
    co_return discard;
}

// The common way out for the back buttons, the keys and the mouse. It returns before the question
// is answered, so callers must not expect the page to be closed afterwards.
void ProductDetailPage::requestBack() { detached(leaveAfterAsking(), "[ProductDetailPage]"); }

QCoro::Task<bool> ProductDetailPage::mayDropEdits() {
    QPointer<ProductDetailPage> self(this);
    // With nothing unsaved there is nothing to ask, and the answer is yes straight away.
    if (!bloc_->state().hasUnsavedChanges) co_return true;
    auto asking = confirmDiscard();
    const bool discard = co_await std::move(asking);
    // If the page was destroyed during the question the answer is false, whatever was clicked, so
    // no caller goes on to use it.
    co_return self && discard;
}

// Leaves the whole page, even from within the wizard. The false passed on says only that leaving
// changed nothing; closeWith still reports variants saved earlier.
QCoro::Task<> ProductDetailPage::leaveAfterAsking() {
    QPointer<ProductDetailPage> self(this);
    auto asking = mayDropEdits();
    const bool leave = co_await std::move(asking);
    if (leave && self) closeWith(false);
}

// Unlike leaving the page, this ends only the edit: the bloc drops the entries and the page goes
// back to its view.
QCoro::Task<> ProductDetailPage::closeWizard() {
    QPointer<ProductDetailPage> self(this);
    auto asking = mayDropEdits();
    const bool discard = co_await std::move(asking);
    if (discard && self) bloc_->add(Discarded{});
}

void ProductDetailPage::closeWith(bool changed) {
    if (closed_) return;
    // Set before the signal, so a listener that leads back here finds the page already closed and
    // finished is emitted once.
    closed_ = true;
    // The opener reads the product again whenever the server holds something new of it.
    Q_EMIT finished(changed || variantsChangedOnServer_);
    // Without a navigator around it the page only emits finished, and removing it is up to whoever
    // listens.
    if (auto *navigator = Navigator::of(this)) navigator->removePage(this);
}

void ProductDetailPage::keyPressEvent(QKeyEvent *event) {
    // Alt must be the only modifier with the left arrow, so other combinations go on to the base
    // class.
    const bool back = event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back ||
                      (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier);
    // A held key repeats; only its first press counts, so holding Escape does not start one
    // question after another.
    if (back && !event->isAutoRepeat()) {
        event->accept();
        requestBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The mouse's back button acts like the back keys; other buttons keep their normal handling.
void ProductDetailPage::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::BackButton) {
        event->accept();
        requestBack();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ProductDetailPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The arrangement follows the window's width: rebuilt only when a step is crossed.
    const int width = window()->width();
    // Packs margin and wide layout into one number: a margin of 24 gives 48, or 49 in the wide
    // layout, and 32 gives 64 or 65. Twice the margin is always even, so the added 1 cannot be
    // mistaken for another margin.
    const int arrangement = sideMargin(width) * 2 + (width >= kWideFrom ? 1 : 0);
    if (arrangement == arrangement_) return;
    arrangement_ = arrangement;
    // Only the view is rebuilt for a new width. In the other modes the number is just remembered,
    // since buildView reads the window's width itself when the view is next made.
    if (mode_ == QLatin1String("view") && bloc_->state().product)
        replaceContent(buildView(bloc_->state()), QStringLiteral("view"), false);
}

} // namespace product

#include "moc_product_detail_page.cpp"
