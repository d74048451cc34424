/*
 * Shows the product list screen, turning bloc states into widgets and user actions into bloc
 * events. ProductListPage creates the product and category blocs, hands them to ProductListView
 * and sends the first load once the event loop runs. After that a tap, an edit or a pull adds an
 * event, and the new state comes back through onState, which updates the header, redraws the body
 * and then answers the refresh frame. Dialogs and pushed pages run as coroutines that check a
 * QPointer before touching the view again, because it may be gone by then.
 */
#include "feature/product/presentation/product_list_page.h"

#include "core/di/service_locator.h"
#include "core/network/api_client.h"
#include "core/i18n/i18n.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/plugin_registry.h"
#include "core/routing/navigator.h"
#include "core/state/await_signal.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_message.h"
#include "core/widgets/barcode_scanner_page.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_loader.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/permission_guard.h"
#include "core/widgets/photo_source_sheet.h"
#include "feature/category/data/category_repository_impl.h"
#include "feature/category/presentation/category_bloc.h"
#include "feature/product/presentation/active_filter_chips.h"
#include "feature/product/presentation/create/product_create_page.h"
#include "feature/product/presentation/product_detail_page.h"
#include "feature/product/presentation/product_filter_sheet.h"
#include "feature/product/presentation/product_list_bloc.h"
#include "feature/product/presentation/widgets/product_cards.h"
#include "shared/gallery_image_picker.h"
#include "shared/lazy_card_list.h"
#include "shared/recent_image_chip.h"
#include "shared/search_box.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>


#include <algorithm>

namespace product {

namespace {

constexpr const char *kListLog = "[ProductListPage]";
// What a card not built yet counts for; each built one takes its own height.
constexpr int kCardEstimate = 120;
// The gap between list rows; the grid uses kProductListSpacing instead, so code that depends on
// the gap has to know the current form.
constexpr int kListRowSpacing = 8;

namespace list_glyph {
inline constexpr QChar grid{0xE9B0};
inline constexpr QChar list{0xE896};
inline constexpr QChar tune{0xE429};
inline constexpr QChar add{0xE145};
inline constexpr QChar inventory{0xE179};
} // namespace list_glyph

// Built on the first call and shared from then on, so references taken from it stay valid.
const AppColorScheme &listColors() {
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

QFont listGlyphFont(int size) {
    QFont font(materialIconFontFamily());
    font.setPixelSize(size);
    return font;
}

// The parent may be null when another widget takes the button over later, as the app bar does with
// the filter button.
QToolButton *glyphButton(QChar glyph, const QString &tooltipKey, const QString &name, QWidget *parent, int side = 32) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(i18n(tooltipKey));
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(side, side);
    button->setAutoRaise(true);
    // The glyphs are private-use code points that mean nothing in an ordinary font, so they are
    // set only when an icon font family is known.
    if (!materialIconFontFamily().isEmpty()) {
        button->setFont(listGlyphFont(20));
        button->setText(QString(glyph));
    }
    return button;
}

QLabel *glyphMark(QChar glyph, int size, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(parent);
    if (!materialIconFontFamily().isEmpty()) {
        label->setFont(listGlyphFont(size));
        label->setText(QString(glyph));
    }
    // HexArgb keeps the alpha in the style sheet: a colour at 0.4 opacity is written as #66
    // followed by its six colour digits.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return label;
}

// Pushes a page built by `build` and waits until it tells its result by `signal` (its one
// argument) or goes without: what it told, or an invalid value.
template <class Page, class Arg>
QCoro::Task<QVariant> pushForResult(QWidget *context, QString name, std::function<Page *(QWidget *)> build,
                                    void (Page::*signal)(Arg)) {
    // The context is used only here, before the first wait, so it may be destroyed while the
    // pushed page is open. Without a navigator the caller gets an invalid value at once.
    Navigator *navigator = Navigator::of(context);
    if (!navigator) navigator = navigatorKey.currentState();
    if (!navigator) co_return QVariant();
    // Shared by this coroutine and the page builder. The timer is declared last and so destroyed
    // first, which cuts its connections while the other two fields still exist.
    struct Outcome {
        QVariant result;
        bool told = false;
        QTimer wake;
    };
    auto outcome = std::make_shared<Outcome>();
    outcome->wake.setSingleShot(true);
    // A zero interval fires on the next turn of the event loop, so a result told while push is
    // still running is not lost before the wait below begins.
    outcome->wake.setInterval(0);
    navigator->push({{name, {}}, [outcome, build, signal](QWidget *parent) -> QWidget * {
                         Page *page = build(parent);
                         // Woken through the event loop: the result may come from the page's destructor.
                         auto *raw = outcome.get();
                         // The timer is the context of both connections, so Qt drops them together
                         // with the Outcome and the raw pointer is not used after that.
                         QObject::connect(page, signal, &raw->wake, [raw](Arg result) {
                             // The first teller wins: a page that signals and is then destroyed
                             // keeps its result, because the destroyed handler finds told already
                             // set.
                             if (raw->told) return;
                             raw->told = true;
                             // The decayed type makes the variant hold its own copy even when the
                             // signal passes a reference into the page.
                             raw->result = QVariant::fromValue(std::decay_t<Arg>(result));
                             raw->wake.start();
                         });
                         // A page that goes away without signalling still wakes the waiter, with
                         // the result left invalid.
                         QObject::connect(page, &QObject::destroyed, &raw->wake, [raw] {
                             if (raw->told) return;
                             raw->told = true;
                             raw->wake.start();
                         });
                         return page;
                     }});
    co_await awaitSignal(&outcome->wake, &QTimer::timeout, std::chrono::milliseconds(-1));
    co_return outcome->result;
}

// The panel shown without products: it fades in and rises a little as it enters.
class EmptyProductState final : public QWidget {
public:
    explicit EmptyProductState(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("empty_product_state"));
        const auto &c = listColors();
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        inner_ = new QWidget(this);
        auto *column = new QVBoxLayout(inner_);
        column->setSpacing(8);
        QColor faded = c.onSurfaceVariant;
        faded.setAlphaF(0.4f);
        column->addWidget(glyphMark(list_glyph::inventory, 64, faded, inner_), 0, Qt::AlignHCenter);
        auto *title = new QLabel(i18n(QStringLiteral("product.empty.title")), inner_);
        title->setObjectName(QStringLiteral("empty_title"));
        title->setProperty("textRole", QStringLiteral("titleMedium"));
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        auto *subtitle = new QLabel(i18n(QStringLiteral("product.empty.subtitle")), inner_);
        subtitle->setProperty("textRole", QStringLiteral("bodyMedium"));
        subtitle->setAlignment(Qt::AlignCenter);
        subtitle->setWordWrap(true);
        column->addWidget(subtitle);
        outer->addWidget(inner_);
        auto *opacity = new QGraphicsOpacityEffect(inner_);
        // Starts invisible, so the panel does not flash at full strength before the first
        // animation step.
        opacity->setOpacity(0);
        inner_->setGraphicsEffect(opacity);
        auto *entrance = new QVariantAnimation(this);
        entrance->setDuration(400);
        entrance->setStartValue(0.0);
        entrance->setEndValue(1.0);
        connect(entrance, &QVariantAnimation::valueChanged, this, [this, opacity](const QVariant &value) {
            const double t = value.toDouble();
            opacity->setOpacity(t);  // linear
            const double rise = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
            // The offset starts at 8% of the panel's height and shrinks fast at first. For a panel
            // 200 high it is 16 at t = 0, 2 at t = 0.5, where the curve gives 0.875, and 0 at the
            // end.
            offset_ = int((1.0 - rise) * 0.08 * inner_->height());
            // This is the outer layout's top margin, so a shrinking offset moves the whole inner
            // panel up.
            layout()->setContentsMargins(0, offset_, 0, 0);
        });
        // The animation deletes itself when done; as a child of the panel it also goes if the
        // panel is removed halfway.
        entrance->start(QAbstractAnimation::DeleteWhenStopped);
    }

private:
    QWidget *inner_ = nullptr;
    int offset_ = 0;
};

} // namespace

// --- ProductListView ---

ProductListView::ProductListView(std::shared_ptr<ProductListBloc> bloc, std::shared_ptr<category::CategoryBloc> categories,
                                 QWidget *parent)
    : QWidget(parent), bloc_(std::move(bloc)), categories_(std::move(categories)) {
    setObjectName(QStringLiteral("ProductListView"));
    const auto &c = listColors();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Created without a parent, because the app bar below receives it as one of its actions.
    filter_ = glyphButton(list_glyph::tune, QStringLiteral("product.list.filter_tooltip"), QStringLiteral("filter_button"), nullptr, 40);
    filter_->setStyleSheet(QStringLiteral("QToolButton { color: %1; }").arg(c.onPrimary.name()));
    column->addWidget(new CustomAppBar(i18n(QStringLiteral("product.list.title")), {filter_}, nullptr, this));

    stage_ = new QWidget(this);
    column->addWidget(stage_, 1);

    // Only the cards in view are built: a long catalogue costs what the window shows.
    scroll_ = new LazyCardList(kCardEstimate, kListRowSpacing, nullptr, LazyCardList::RowHeights::measured);
    scroll_->setObjectName(QStringLiteral("product_list_scroll"));
    // Above the cards: the room under the floating header, and the loading, failure or empty panel.
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("product_list_content"));
    auto *contentColumn = new QVBoxLayout(content_);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    headerSpace_ = new QWidget(content_);
    contentColumn->addWidget(headerSpace_);
    body_ = new QWidget(content_);
    body_->setObjectName(QStringLiteral("product_list_body"));
    contentColumn->addWidget(body_);
    scroll_->setHeader(content_);

    controller_ = new EasyRefreshController(this);
    refresher_ = new EasyRefresher(controller_, scroll_, EasyRefresher::Options{}, stage_);
    refresher_->setObjectName(QStringLiteral("product_list_refresher"));
    // The pull is not answered here. syncFrame tells the controller how it ended once the bloc
    // publishes a matching state.
    refresher_->setOnRefresh([this] { bloc_->add(list_events::Refresh{}); });
    refresher_->setOnLoad([this] {
        // A list that has ended tells the frame so at once; one that is loading answers when it ends.
        if (bloc_->state().hasReachedMax) controller_->loadNoData();
        else bloc_->add(list_events::LoadMore{});
    });
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &ProductListView::onScrolled);

    // Lies in no layout: it floats over the list inside stage_, and placeOverlays and onScrolled
    // set its position. The list scrolls beneath it, with headerSpace_ keeping the first cards
    // clear.
    header_ = new QWidget(stage_);
    header_->setObjectName(QStringLiteral("product_list_header"));
    header_->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the background to the header itself, so the controls inside do not
    // inherit it.
    header_->setStyleSheet(QStringLiteral("QWidget#product_list_header { background: %1; }").arg(c.surface.name()));
    headerColumn_ = new QVBoxLayout(header_);
    headerColumn_->setContentsMargins(0, 0, 0, 0);
    headerColumn_->setSpacing(0);
    headerColumn_->addStretch(1);  // the content sits at the bottom and is clipped from the top
    headerColumn_->addWidget(buildSearchRow());
    recentRow_ = new QWidget(header_);
    recentRow_->setObjectName(QStringLiteral("recent_image_searches"));
    // Must match the 48 that productListHeaderHeight adds for this row, and the slot below its 44;
    // otherwise the header's fixed height and its content drift apart.
    recentRow_->setFixedHeight(48);
    headerColumn_->addWidget(recentRow_);
    chipsSlot_ = new QWidget(header_);
    chipsSlot_->setObjectName(QStringLiteral("active_filter_chips_slot"));
    chipsSlot_->setFixedHeight(44);
    auto *chipsColumn = new QVBoxLayout(chipsSlot_);
    chipsColumn->setContentsMargins(16, 4, 16, 4);
    chips_ = new ActiveFilterChips(bloc_, chipsSlot_);
    chipsColumn->addWidget(chips_);
    connect(chips_, &ActiveFilterChips::removeSortRequested, this, &ProductListView::removeSort);
    connect(chips_, &ActiveFilterChips::clearAllRequested, this, &ProductListView::clearAll);
    headerColumn_->addWidget(chipsSlot_);
    auto *divider = new QFrame(header_);
    divider->setFrameShape(QFrame::HLine);
    divider->setProperty("divider", true);
    divider->setFixedHeight(1);
    headerColumn_->addWidget(divider);

    auto *add = new QPushButton;
    add->setObjectName(QStringLiteral("add_product_button"));
    add->setProperty("variant", "fab");
    add->setCursor(Qt::PointingHandCursor);
    add->setFixedSize(56, 56);
    add->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 16px; }")
                           .arg(c.onPrimary.name(), c.primary.name()));
    add->setToolTip(i18n(QStringLiteral("product.create.title")));
    if (!materialIconFontFamily().isEmpty()) {
        add->setFont(listGlyphFont(26));
        add->setText(QString(list_glyph::add));
    } else {
        add->setText(QStringLiteral("+"));
    }
    connect(add, &QPushButton::clicked, this, [this] { detached(navigateToCreate(), kListLog); });
    // The guard wraps the button and shows or hides it by the create permission. Like the header
    // it sits in stage_ without a layout, so placeOverlays positions the guard, not the button.
    addGuard_ = new PermissionGuard(add, QStringLiteral("product"), QStringLiteral("create"), PermissionGuardMode::hide, stage_);
    addGuard_->setObjectName(QStringLiteral("add_product_guard"));

    connect(filter_, &QToolButton::clicked, this, [this] { detached(openFilterSheet(), kListLog); });

    // Listening starts only after the widgets exist, since onState reaches into nearly every part
    // built above.
    bloc_->listen(this, [this](const ProductListState &previous, const ProductListState &state) { onState(previous, state); });
    updateToggle(bloc_->state().viewMode);
    // The header goes before the body, because renderBody sizes the space above the cards from the
    // header's height. The forced render skips the comparison with what was drawn last, as nothing
    // has been drawn yet.
    rebuildHeader();
    renderBody(bloc_->state(), true);
}

// Runs before QWidget deletes the children, so the controller, itself a child of this view, is
// disposed while the refresher still exists.
ProductListView::~ProductListView() { controller_->dispose(); }

QWidget *ProductListView::buildSearchRow() {
    const auto &c = listColors();
    auto *row = new QWidget(header_);
    row->setFixedHeight(78);
    auto *line = new QHBoxLayout(row);
    // The margins centre the 44 high box and toggle: 17 + 44 + 17 = 78, the base height in
    // productListHeaderHeight.
    line->setContentsMargins(16, 17, 16, 17);
    line->setSpacing(10);

    auto *box = new SearchBox(SearchBox::Look::tonal, QStringLiteral("product_search_box"), QStringLiteral("product_search_field"),
                              i18n(QStringLiteral("product.list.search_hint")), row);
    box->setFixedHeight(44);
    search_ = box->field();
    clear_ = glyphButton(icon_glyph::close, QStringLiteral("product.list.clear_search_tooltip"), QStringLiteral("clear_search_button"), box);
    box->addClearButton(clear_);
    scan_ = glyphButton(icon_glyph::scanFrame, QStringLiteral("product.list.scan_barcode_tooltip"), QStringLiteral("scan_barcode_button"), box);
    photo_ = glyphButton(icon_glyph::camera, QStringLiteral("product.list.search_by_image_tooltip"), QStringLiteral("search_by_image_button"), box);
    box->addButtons({scan_, photo_});
    line->addWidget(box, 1);

    toggle_ = glyphButton(list_glyph::grid, QStringLiteral("product.list.switch_to_grid"), QStringLiteral("view_toggle"), row, 44);
    toggle_->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: %2; border-radius: 12px; }")
                               .arg(c.primary.name(), c.primaryContainer.name()));
    line->addWidget(toggle_);

    // Every edit is sent on as it happens; the pause before searching is the bloc's work, not the
    // view's.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) { bloc_->add(list_events::SearchChanged{text}); });
    // Return changes no text and so raises no textChanged; the current text is sent again
    // explicitly.
    connect(search_, &QLineEdit::returnPressed, this, [this] { bloc_->add(list_events::SearchChanged{search_->text()}); });
    connect(clear_, &QToolButton::clicked, this, &ProductListView::clearSearch);
    connect(scan_, &QToolButton::clicked, this, [this] { detached(scanBarcode(), kListLog); });
    connect(photo_, &QToolButton::clicked, this, [this] { detached(openCameraSheet(), kListLog); });
    connect(toggle_, &QToolButton::clicked, this, [this] {
        // Worked out from the bloc's state at the moment of the click. The button itself changes
        // later, when the new view mode arrives in onState.
        const auto mode = bloc_->state().viewMode == ProductListViewMode::list ? ProductListViewMode::grid : ProductListViewMode::list;
        bloc_->add(list_events::ViewModeChanged{mode});
    });
    return row;
}

QWidget *ProductListView::addButton() const { return addGuard_->child(); }

// Rows whose card is not built yield no widget and are skipped, so the result can be shorter than
// the product list and an index in it is not a row number.
QList<ProductCardBase *> ProductListView::cards() const {
    QList<ProductCardBase *> out;
    for (int row = 0; row < scroll_->rowCount(); ++row)
        if (auto *card = qobject_cast<ProductCardBase *>(scroll_->rowWidget(row))) out << card;
    return out;
}

// The icon and tooltip show the form a click leads to, so list mode shows the grid icon. The
// "mode" property holds the form now in use.
void ProductListView::updateToggle(ProductListViewMode mode) {
    const bool list = mode == ProductListViewMode::list;
    if (!materialIconFontFamily().isEmpty()) toggle_->setText(QString(list ? list_glyph::grid : list_glyph::list));
    else toggle_->setText(list ? QStringLiteral("▦") : QStringLiteral("☰"));
    toggle_->setToolTip(i18n(list ? QStringLiteral("product.list.switch_to_grid") : QStringLiteral("product.list.switch_to_list")));
    toggle_->setProperty("mode", list ? QStringLiteral("list") : QStringLiteral("grid"));
}

void ProductListView::onState(const ProductListState &previous, const ProductListState &state) {
    if (previous.viewMode != state.viewMode) updateToggle(state.viewMode);
    // The chips depend on the query and the tab. The recent photos are not part of the bloc's
    // state, so the methods that change them call rebuildHeader themselves.
    if (previous.activeQuery != state.activeQuery || previous.selectedTab != state.selectedTab) rebuildHeader();
    // Acts only when the flag flips, so other state changes during a photo search do not show the
    // loader again.
    if (previous.isImageSearching != state.isImageSearching) {
        if (state.isImageSearching) CustomLoader::show(i18n(QStringLiteral("product.list.searching")));
        else CustomLoader::dismiss();
    }
    // Reports a message only when it changes to a non-empty one; later states that still carry it
    // do not repeat it. The loader is dismissed first so that it does not cover the message.
    if (previous.imageSearchError != state.imageSearchError && state.imageSearchError && !state.imageSearchError->isEmpty()) {
        CustomLoader::dismiss();
        AppMessage::error(this, *state.imageSearchError);
    }
    // The body comes before the frame, so new cards are in place when the refresher hears that
    // loading has ended.
    renderBody(state, false);
    syncFrame(previous, state);
}

void ProductListView::syncFrame(const ProductListState &previous, const ProductListState &state) {
    // A change of view mode, filter or photo search flag alone ends no request, so it leaves the
    // frame untouched.
    const bool ended = previous.status != state.status || previous.products != state.products ||
                       previous.hasReachedMax != state.hasReachedMax;
    if (!ended) return;
    // The state does not say whether a pull or a further page was asked for, so both are answered.
    // While the status is loading neither is.
    if (state.status == ProductListStatus::success) {
        controller_->refreshCompleted(true);
        if (state.hasReachedMax) controller_->loadNoData();
        else controller_->loadComplete();
    } else if (state.status == ProductListStatus::failure) {
        controller_->refreshFailed();
        controller_->loadFailed();
    }
}

// Draws the body with as little work as the change allows: nothing when the same thing is shown,
// added rows for a further page, and a full rebuild otherwise or when forced.
void ProductListView::renderBody(const ProductListState &state, bool force) {
    const bool none = state.products.isEmpty();
    QString mode;
    // Products win over the status: a reload or failure with cards on screen keeps the cards. The
    // loading and error panels appear only for an empty list, and an empty list in another status
    // shows the empty panel.
    if (state.status == ProductListStatus::loading && none) mode = QStringLiteral("loading");
    else if (state.status == ProductListStatus::failure && none) mode = QStringLiteral("error");
    else if (none) mode = QStringLiteral("empty");
    else mode = state.viewMode == ProductListViewMode::grid ? QStringLiteral("grid") : QStringLiteral("list");
    refresher_->setHasMore(!state.hasReachedMax && !none);

    const bool cardsMode = mode == QLatin1String("list") || mode == QLatin1String("grid");
    const bool sameForm = !force && mode == bodyMode_;
    if (sameForm && cardsMode && shownProducts_ == state.products) return;
    // The loading and empty panels look the same each time. The error panel is rebuilt because its
    // message may have changed.
    if (sameForm && !cardsMode && mode != QLatin1String("error")) return;
    // A further page of the same list adds its cards below the ones shown.
    if (sameForm && cardsMode && state.products.size() > shownProducts_.size() && state.products.startsWith(shownProducts_)) {
        // With 20 shown and 40 arriving, from is 20 and 20 rows are appended, which keeps the
        // existing cards. shownProducts_ must be replaced first, because the row builder reads it
        // and returns nothing for a row past its end.
        const qsizetype from = shownProducts_.size();
        shownProducts_ = state.products;
        scroll_->appendRows(int(state.products.size() - from));
        return;
    }

    bodyMode_ = mode;
    shownProducts_ = cardsMode ? state.products : PagedList<Product>{};
    // A widget holds one layout at a time, so the old one has to go before a new one can be
    // installed on body_.
    delete body_->layout();
    for (QObject *child : body_->children()) {
        if (!child->isWidgetType()) continue;
        // Hidden at once, since deletion waits for the event loop and the old panel would
        // otherwise overlap the new one. Deferring it also leaves the child list unchanged while
        // this loop walks it.
        static_cast<QWidget *>(child)->hide();
        child->deleteLater();
    }
    // The constructor renders before applyWidth has stored a padding, so the window width is read
    // directly in that case. The column count below falls back to at least 1 for the same reason.
    const int side = padding_ > 0 ? padding_ : productListSidePadding(window() ? window()->width() : width());
    const bool grid = mode == QLatin1String("grid");
    scroll_->setRowMargins(QMargins(side, 0, side, kProductListBottomPadding));
    scroll_->setColumns(grid ? std::max(1, columns_) : 1, grid ? kProductListSpacing : kListRowSpacing,
                        kProductListSpacing);
    body_->setVisible(!cardsMode);
    placeHeaderSpace(grid ? kProductListSpacing : kListRowSpacing);
    if (!cardsMode) {
        // Drops the cards and their builder, so the panel stands alone below the header space.
        scroll_->setRows(0, {});
        auto *column = new QVBoxLayout(body_);
        column->setContentsMargins(0, 0, 0, 0);
        if (mode == QLatin1String("loading")) {
            column->addSpacing(180);
            column->addWidget(new LoadingWidget(std::nullopt, 80, body_));
        } else if (mode == QLatin1String("error")) {
            column->addSpacing(140);
            // A missing or empty message falls back to the general text, so the panel does not
            // appear without one.
            const QString message = state.errorMessage && !state.errorMessage->isEmpty()
                                        ? *state.errorMessage
                                        : i18n(QStringLiteral("product.list.load_failed"));
            auto *error = new ErrorView(message, [this] { bloc_->add(list_events::Load{}); }, body_);
            error->setObjectName(QStringLiteral("product_list_error"));
            column->addWidget(error);
        } else {
            column->addSpacing(160);
            column->addWidget(new EmptyProductState(body_));
        }
        return;
    }
    // Staggered in the grid: each tile keeps its own height and goes into the shortest column.
    QPointer<ProductListView> self(this);
    // The builder is kept and called later, as rows come into view or are appended. It therefore
    // checks the view and the row again and reads shownProducts_ as it is then.
    scroll_->setRows(int(state.products.size()), [self, grid](int row, QWidget *parent) -> QWidget * {
        if (!self || row >= self->shownProducts_.size()) return nullptr;
        const Product &product = self->shownProducts_.at(row);
        // Captures a copy of the product, so a card still opens its own product after
        // shownProducts_ has been replaced.
        auto open = [self, product] {
            if (self) detached(self->openProduct(product), kListLog);
        };
        if (grid) return new ProductGridCard(product, std::move(open), parent);
        return new ProductListCard(product, std::move(open), parent);
    });
}

void ProductListView::placeHeaderSpace(int rowSpacing) {
    // The cards start kProductListTopPadding under the floating header whatever their spacing.
    headerSpace_->setFixedHeight(std::max(0, header_->height() + kProductListTopPadding - rowSpacing));
}

// Call this after a change to recent_ as well as to the chips: either can add or remove a header
// row and so move the cards.
void ProductListView::rebuildHeader() {
    const ProductListState &state = bloc_->state();
    const bool recent = !recent_.files.isEmpty();
    const bool chips = ActiveFilterChips::hasChips(state);
    recentRow_->setVisible(recent);
    chipsSlot_->setVisible(chips);
    rebuildRecentChips();
    const int height = productListHeaderHeight(recent, chips);
    // The height must be set before the next two calls, which both read it from header_.
    header_->setFixedHeight(height);
    placeHeaderSpace(scroll_->columnCount() > 1 ? kProductListSpacing : kListRowSpacing);
    placeOverlays();
}

void ProductListView::rebuildRecentChips() {
    // Choosing a recent photo leads here from that chip's own click, so the old chips are hidden
    // now and deleted only once control is back in the event loop.
    delete recentRow_->layout();
    for (QObject *child : recentRow_->children()) {
        if (!child->isWidgetType()) continue;
        static_cast<QWidget *>(child)->hide();
        child->deleteLater();
    }
    auto *row = new QHBoxLayout(recentRow_);
    row->setContentsMargins(16, 4, 16, 4);
    row->setSpacing(8);
    QPointer<ProductListView> self(this);
    addRecentImageChips(
        row, recent_, recentRow_,
        [self](const ImageFile &file) {
            if (self) self->selectRecentImageSearch(file);
        },
        [self](const ImageFile &file) {
            // After the chip's own click has finished: removing rebuilds the row.
            QTimer::singleShot(0, self, [self, file] {
                if (self) self->removeRecentImageSearch(file);
            });
        },
        Qt::AlignVCenter);
}

// Positions the three children of stage_ by hand, since they overlap and no layout manages them.
// The header is raised above the list and the add button above both.
void ProductListView::placeOverlays() {
    if (!stage_) return;
    refresher_->setGeometry(stage_->rect());
    // The current scroll shift is applied again, so a resize or header rebuild does not bring a
    // hidden header back.
    header_->setGeometry(0, -headerShift_, stage_->width(), header_->height());
    header_->raise();
    const QSize fab = addGuard_->sizeHint();
    // Keeps 24 from the right and bottom edges: on an 800 by 600 stage a 56 by 56 button lands at
    // 720, 520.
    addGuard_->setGeometry(stage_->width() - fab.width() - 24, stage_->height() - fab.height() - 24, fab.width(), fab.height());
    addGuard_->raise();
}

void ProductListView::onScrolled(int value) {
    // Moving up hides the header by as much as the list moved; any move back down shows it whole.
    const int delta = value - lastScroll_;
    lastScroll_ = value;
    // With a 78 high header, scrolling from 0 to 30 shifts it by 30, and on to 200 caps the shift
    // at 78, fully hidden. Going back to 190 resets it to 0.
    headerShift_ = delta > 0 ? std::min(header_->height(), headerShift_ + delta) : 0;
    header_->move(0, -headerShift_);
}

void ProductListView::applyWidth(bool force) {
    // Measures the whole window, not this view, so the screen follows the window classes even when
    // other panels take up part of the width.
    const int windowWidth = window() ? window()->width() : width();
    const int columns = productGridColumns(windowWidth);
    const int padding = productListSidePadding(windowWidth);
    // Most resizes stay within one window class and change neither value, so the cards are not
    // rebuilt.
    if (!force && columns == columns_ && padding == padding_) return;
    columns_ = columns;
    padding_ = padding;
    // Forced, because form and products are unchanged and renderBody would otherwise return early.
    // It reads the two fields just stored.
    renderBody(bloc_->state(), true);
}

void ProductListView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeOverlays();
    applyWidth(false);
}

// The view may have been built before it joined its final window, so the width is checked again on
// showing.
void ProductListView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    placeOverlays();
    applyWidth(false);
}

void ProductListView::clearSearch() {
    {
        // Blocked so that clearing the field does not send a SearchChanged of its own beside the
        // one below. The inner scope lets signals through again right after.
        const QSignalBlocker quiet(search_);
        search_->clear();
    }
    // Handlers of textChanged did not run for the blocked change, so the button's visibility is
    // set by hand.
    clear_->hide();
    bloc_->add(list_events::SearchChanged{QString()});
}

QCoro::Task<> ProductListView::scanBarcode() {
    QPointer<ProductListView> self(this);
    auto scanning = BarcodeScannerPage::scan(this);
    const std::optional<QString> code = co_await std::move(scanning);
    // A scan ended without a code, or with an empty one, leaves the current search as it was.
    if (!self || !code || code->isEmpty()) co_return;
    {
        const QSignalBlocker quiet(search_);
        search_->setText(*code);
    }
    clear_->show();
    bloc_->add(list_events::SearchChanged{*code});
}

QCoro::Task<> ProductListView::openCameraSheet() {
    QPointer<ProductListView> self(this);
    auto *choice = new PhotoSourceSheet(
        {QStringLiteral("CameraSourceSheet"), QStringLiteral("take_photo_row"), QStringLiteral("gallery_row")});
    ModalSheet *sheet = ModalSheet::show(this, choice, {.showDragHandle = true});
    auto choosing = sheet->result();
    const QVariant chosen = co_await std::move(choosing);
    // A sheet closed without a choice gives an invalid value, which must be caught before toInt
    // would turn it into 0, a seemingly real source.
    if (!self || !chosen.isValid()) co_return;
    auto picking = pickImage(PickerSource(chosen.toInt()));
    co_await std::move(picking);
}

QCoro::Task<> ProductListView::pickImage(PickerSource) {
    // Both sources open the image file picker on this system.
    QPointer<ProductListView> self(this);
    const auto dialogs = PluginRegistry::instance().find<FileDialogs>();
    // Without a registered file dialog plugin the action quietly does nothing.
    if (!dialogs) co_return;
    auto asking = dialogs->openFiles({i18n(QStringLiteral("product.list.image")), galleryImageExtensions()}, false);
    const QStringList paths = co_await std::move(asking);
    if (!self || paths.isEmpty()) co_return;
    // Through the shared picker's size check and reduced decode, never the picked file itself.
    auto copy = self->photoCopies_.copyOf(paths.first());
    // The copy step yields either a refusal text, shown to the user, or the prepared image file. A
    // refused photo reaches neither the recent list nor the search.
    if (const auto *refusal = std::get_if<QString>(&copy)) {
        AppMessage::error(self, *refusal);
        co_return;
    }
    const ImageFile file = std::get<ImageFile>(copy);
    recent_.add(file, file);
    // The first recent photo adds a 48 high row, so the header is laid out again before the search
    // starts.
    rebuildHeader();
    bloc_->add(list_events::SearchByImage{file});
}

// Follows the same steps as a new pick but skips the copying, since files in the recent list are
// copies already made by pickImage.
void ProductListView::selectRecentImageSearch(const ImageFile &file) {
    recent_.add(file, file);
    rebuildHeader();
    bloc_->add(list_events::SearchByImage{file});
}

void ProductListView::removeRecentImageSearch(const ImageFile &file) {
    const auto removal = recent_.remove(file);
    rebuildHeader();
    // The recent list decides what follows a removal. Its search value is read only in the
    // searchOther case, where another photo takes over.
    switch (removal.next) {
    case RecentImageSearches::Next::searchOther: bloc_->add(list_events::SearchByImage{*removal.search}); break;
    case RecentImageSearches::Next::clearAndRefresh:
        // Sent ahead of Refresh, so the reload asks for the ordinary list and not for the removed
        // photo again.
        bloc_->add(list_events::ClearImageSearch{});
        bloc_->add(list_events::Refresh{});
        break;
    case RecentImageSearches::Next::nothing: break;
    }
}

void ProductListView::removeSort() {
    // Without an active query there is no sort to remove and nothing is sent.
    if (const auto &active = bloc_->state().activeQuery)
        bloc_->add(list_events::FiltersApplied{ActiveFilterChips::withoutSort(*active)});
}

QCoro::Task<> ProductListView::openFilterSheet() {
    // The sheet receives the blocs themselves, so there is no result to read once it closes.
    auto opening = ProductFilterSheet::open(this, bloc_, categories_);
    co_await std::move(opening);
}

void ProductListView::clearAll() {
    // Only the active mark is dropped; the recent photos stay in the header and can be chosen
    // again.
    recent_.active.reset();
    rebuildHeader();
    bloc_->add(list_events::ClearImageSearch{});
    bloc_->add(list_events::FiltersApplied{ProductListQuery{}});
}

QCoro::Task<> ProductListView::navigateToCreate() {
    QPointer<ProductListView> self(this);
    auto creating = pushForResult<ProductCreatePage>(
        this, QStringLiteral("/products/create"), [](QWidget *parent) { return new ProductCreatePage(parent); },
        &ProductCreatePage::closedWith);
    const QVariant result = co_await std::move(creating);
    // Leaving the create page without a product gives an invalid value, and any type other than
    // Product is ignored too, so the list is reloaded only for a product really created.
    if (!self || result.metaType() != QMetaType::fromType<Product>()) co_return;
    // The new product travels with the load, so the bloc can take it into account for the first
    // page.
    bloc_->add(list_events::Load{result.value<Product>()});
}

// Takes the product by value, because the card and the list it came from may be replaced while the
// detail page is open.
QCoro::Task<> ProductListView::openProduct(Product product) {
    QPointer<ProductListView> self(this);
    const QString id = product.id;
    auto opening = pushForResult<ProductDetailPage>(
        this, QStringLiteral("/products/detail"),
        [id](QWidget *parent) { return new ProductDetailPage(id, ProductListCard::transitionTag(id), parent); },
        &ProductDetailPage::finished);
    const QVariant result = co_await std::move(opening);
    // The type is tested first because toBool also converts other types, such as a non-empty
    // string, to true. Only a real true refreshes the list.
    if (!self || !(result.typeId() == QMetaType::Bool && result.toBool())) co_return;
    bloc_->add(list_events::Refresh{});
}

// --- ProductListPage ---

ProductListPage::ProductListPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ProductListPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without these services the page shows an error with no retry action and creates neither bloc
    // nor view, so bloc_ and categories_ stay null.
    if (!sl.isRegistered<ProductRepository>() || !sl.isRegistered<ApiClient>()) {
        qWarning().noquote() << kListLog << "no product repository or API client registered";
        layout->addWidget(new ErrorView(i18n(QStringLiteral("product.list.load_failed")), {}, this));
        return;
    }
    bloc_ = std::make_shared<ProductListBloc>(sl.get<ProductRepository>());
    categories_ = std::make_shared<category::CategoryBloc>(std::make_shared<category::CategoryRepositoryImpl>(sl.get<ApiClient>()));
    HolderScope::provide<ProductListBloc>(this, bloc_);
    HolderScope::provide<category::CategoryBloc>(this, categories_);
    view_ = new ProductListView(bloc_, categories_, this);
    layout->addWidget(view_);
    // After the first frame; the filter sheet shows only the store's own categories.
    QTimer::singleShot(0, this, [bloc = bloc_, categories = categories_] {
        if (!bloc->isClosed()) bloc->add(list_events::Load{});
        category::CategoryListQuery query;
        // Asks for a single page of at most 100 categories, newest first.
        query.page = 1;
        query.limit = 100;
        query.sortBy = QStringLiteral("created_at");
        query.sortOrder = QStringLiteral("desc");
        if (!categories->isClosed()) categories->add(category::FetchCategories{query, false});
    });
}

// Closes the blocs while the view, a child deleted later by QWidget, still exists; the view's own
// shared references keep them allocated until then. Both are null if the constructor stopped at
// the error panel.
ProductListPage::~ProductListPage() {
    if (bloc_) bloc_->close();
    if (categories_) categories_->close();
}

} // namespace product

#include "moc_product_list_page.cpp"
