/*
 * Shows the banners held by a BannerCubit as a loading, error, empty or list view under a
 * collapsing header, with a floating add button. A filter change goes from the header to the body,
 * which stores it and asks the cubit to load; the cubit's new state comes back through the
 * listener, and render swaps the view. Width changes go through applyWidth, which rebuilds the
 * header when the window class changes and then renders again. The form and the delete dialog act
 * on the same cubit. The header has to be built before render runs, because render uses it.
 */
#include "feature/banner/presentation/banners_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/permission_guard.h"
#include "feature/banner/domain/banner_repository.h"
#include "feature/banner/presentation/banner_cubit.h"
#include "feature/banner/presentation/banner_form_page.h"
#include "feature/banner/presentation/widgets/banner_form_parts.h"
#include "feature/banner/presentation/widgets/banner_list_view.h"
#include "feature/banner/presentation/widgets/banners_header.h"
#include "shared/collapsing_header.h"

#include <QDebug>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace banner {

namespace {

constexpr const char *kBannersLog = "[BannersPage]";
// Height of the collapsed header in pixels; the bar title shows once the header has shrunk to this
// extent or less.
constexpr int kToolbarHeight = 56;
constexpr int kTitleFadeMs = 220;
constexpr int kDesktopMaxWidth = 1200;

// Columns of the banner grid. The value 3 also marks the desktop layout in render and listWidth,
// so changing it here means changing those tests too.
int columnsFor(WindowClass windowClass) {
    switch (windowClass) {
    case WindowClass::desktop: return 3;
    case WindowClass::tablet: return 2;
    case WindowClass::mobile: break;
    }
    return 1;
}

// Height of the fully open header in pixels. It must stay above kToolbarHeight (56), or the open
// header would count as collapsed and show the bar title.
int expandedFor(WindowClass windowClass) {
    switch (windowClass) {
    case WindowClass::desktop: return 200;
    case WindowClass::tablet: return 180;
    case WindowClass::mobile: break;
    }
    return 160;
}

// Equal stretches above and below keep the widget in the vertical middle however tall the box
// becomes. The box has no parent until a layout takes it.
QWidget *centredColumn(QWidget *inner) {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    column->addWidget(inner, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

} // namespace

// Makes the widgets that last as long as the body. The header panel and the visible view come from
// applyWidth at the end: windowClass_ starts at -1, so that first call counts as a change and
// builds the header before it renders.
BannersBody::BannersBody(std::shared_ptr<BannerCubit> cubit, QWidget *parent) : QWidget(parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("BannersBody"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("bannersScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new QWidget(scroll_);
    content_->setObjectName(QStringLiteral("bannersContent"));
    contentColumn_ = new QVBoxLayout(content_);
    scroll_->setWidget(content_);
    column->addWidget(scroll_);

    QPointer<BannersBody> self(this);
    // Made once and moved into each new panel by buildHeader. The callbacks hold a QPointer, so a
    // call after the body is gone does nothing.
    header_ = new BannersHeader(
        [self](std::optional<BannerPlacement> placement) {
            if (self) self->setPlacement(placement);
        },
        [self](std::optional<BannerPlatform> platform) {
            if (self) self->setPlatform(platform);
        });

    add_ = new QPushButton(i18n(QStringLiteral("banner.add")));
    add_->setObjectName(QStringLiteral("bannerAddButton"));
    add_->setCursor(Qt::PointingHandCursor);
    add_->setIcon(materialGlyphIcon(glyph::add, Qt::white, 22));
    add_->setMinimumHeight(52);
    add_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 16px;"
                                       " padding: 0 20px; font-weight: 700; }")
                            .arg(AppColorScheme::light().primary.name()));
    connect(add_, &QPushButton::clicked, this, [self] {
        if (self) self->openCreate();
    });
    // The guard sits outside the column layout, which lets it float over the scroll area;
    // placeAddButton moves the guard rather than the button inside it.
    addGuard_ = new PermissionGuard(add_, QStringLiteral("banner"), QStringLiteral("manage"), PermissionGuardMode::hide, this);

    // Not forced, so a state that would look the same leaves the current widgets alone.
    cubit_->listen(this, [this](const BannerState &, const BannerState &now) { render(now, false); });
    applyWidth(true);
}

int BannersBody::headerExtent() const { return collapsing_ ? collapsing_->extent() : 0; }

// In one or two columns the list is the current view itself; in three it sits inside a centring
// wrapper, hence the search among the children. Null while another view shows.
BannerListView *BannersBody::listView() const {
    if (!current_) return nullptr;
    if (auto *list = qobject_cast<BannerListView *>(current_.data())) return list;
    return current_->findChild<BannerListView *>();
}

EmptyBanners *BannersBody::emptyView() const { return qobject_cast<EmptyBanners *>(current_.data()); }

// Found by object name inside the current view, so the name must match the one set in render. Null
// unless the error view shows.
QPushButton *BannersBody::retryButton() const {
    return current_ ? current_->findChild<QPushButton *>(QStringLiteral("bannersRetry")) : nullptr;
}

QLabel *BannersBody::errorText() const {
    return current_ ? current_->findChild<QLabel *>(QStringLiteral("bannersErrorText")) : nullptr;
}

void BannersBody::buildHeader() {
    // The header's heights follow the window class, so a new class gets a new header.
    if (collapsing_) delete collapsing_.data();
    if (headerPanel_) {
        // header_ outlives its panels. Qt deletes children with their parent, so it is detached
        // first, or deleting the old panel could take it along.
        header_->setParent(nullptr);
        delete headerPanel_.data();
    }
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("bannersHeaderPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("#bannersHeaderPanel { background: %1; }").arg(AppColorScheme::light().primary.name()));
    auto *toolbar = new QHBoxLayout(panel);
    toolbar->setContentsMargins(20, 0, 20, 0);
    toolbar->setAlignment(Qt::AlignTop);
    barTitle_ = new QLabel(i18n(QStringLiteral("banner.title")), panel);
    barTitle_->setObjectName(QStringLiteral("bannersBarTitle"));
    barTitle_->setFixedHeight(kToolbarHeight);
    barTitle_->setStyleSheet(QStringLiteral("color: white; font-size: 18px; font-weight: 700; background: transparent;"));
    barTitleOpacity_ = new QGraphicsOpacityEffect(barTitle_);
    // A rebuilt title starts at the opacity that matches titleShown_, so changing the window class
    // does not replay the fade.
    barTitleOpacity_->setOpacity(titleShown_ ? 1.0 : 0.0);
    barTitle_->setGraphicsEffect(barTitleOpacity_);
    barTitleFade_ = new QPropertyAnimation(barTitleOpacity_, "opacity", barTitle_);
    barTitleFade_->setDuration(kTitleFadeMs);
    toolbar->addWidget(barTitle_);
    headerPanel_ = panel;

    collapsing_ = new CollapsingHeader(scroll_, panel, nullptr, {expanded_, kToolbarHeight, 0});
    collapsing_->setContent(header_, kToolbarHeight);
    QPointer<BannersBody> self(this);
    connect(collapsing_, &CollapsingHeader::extentChanged, this, [self](int extent) {
        if (self) self->showBarTitle(extent <= kToolbarHeight);
    });
    // The top margin keeps the content below the header. The bottom 96 lets the last banner scroll
    // clear of the add button, which at its minimum height takes 52 + 24 = 76.
    contentColumn_->setContentsMargins(16, collapsing_->contentTop() + 16, 16, 96);
    // The signal reports later changes only, so the title is matched to the starting extent here.
    showBarTitle(collapsing_->extent() <= kToolbarHeight);
}

// Returns early when nothing changes, since extentChanged can call this repeatedly during one
// scroll.
void BannersBody::showBarTitle(bool shown) {
    if (shown == titleShown_) return;
    titleShown_ = shown;
    barTitleFade_->stop();
    // Starts from the present opacity, so turning back in mid-fade does not jump: a fade-in
    // stopped at 0.4 fades out from 0.4.
    barTitleFade_->setStartValue(barTitleOpacity_->opacity());
    barTitleFade_->setEndValue(shown ? 1.0 : 0.0);
    barTitleFade_->start();
}

// Picks columns and header height from the window's width, not the body's own. Without force, a
// resize inside the same class stops here and keeps the widgets; resizeEvent then only refits the
// list.
void BannersBody::applyWidth(bool force) {
    const WindowClass windowClass = windowClassFor(window() ? window()->width() : width());
    const bool changed = int(windowClass) != windowClass_;
    if (!changed && !force) return;
    windowClass_ = int(windowClass);
    columns_ = columnsFor(windowClass);
    if (changed || !collapsing_) {
        expanded_ = expandedFor(windowClass);
        buildHeader();
    }
    render(cubit_->state(), true);
}

// Replaces the view below the header. Banners already loaded win over the status: loading or
// failing with banners present keeps the list, and the loading and error views appear only when
// there are none. Any other status without banners shows the empty view. Force rebuilds even when
// nothing differs, which a change of columns needs.
void BannersBody::render(const BannerState &state, bool force) {
    const bool none = state.banners.isEmpty();
    QString mode;
    if (state.status == BannerStatus::loading && none) mode = QStringLiteral("loading");
    else if (state.status == BannerStatus::failure && none) mode = QStringLiteral("error");
    else if (none) mode = QStringLiteral("empty");
    else mode = QStringLiteral("list");
    // The shown label is compared with the text the new state would give, fallback included, so a
    // second failure with another message still rebuilds the view.
    const bool sameError = mode == QLatin1String("error") && errorText() &&
                           errorText()->text() == state.errorMessage.value_or(i18n(QStringLiteral("common.error_occurred")));
    if (!force && mode == mode_ && (mode != QLatin1String("list") || state.banners == shown_) &&
        (mode != QLatin1String("error") || sameError))
        return;
    mode_ = mode;
    shown_ = state.banners;

    if (collapsing_) collapsing_->keepCollapsible(nullptr);
    if (current_) {
        // A click inside this view, such as retry, can lead to this render, so the view must not
        // be destroyed until control is back in the event loop. It is hidden meanwhile because it
        // leaves the layout now.
        current_->hide();
        current_->deleteLater();
    }
    while (QLayoutItem *item = contentColumn_->takeAt(0)) delete item;

    QPointer<BannersBody> self(this);
    QWidget *next = nullptr;
    if (mode == QLatin1String("loading")) {
        next = centredColumn(new LoadingWidget(std::nullopt, 80));
    } else if (mode == QLatin1String("error")) {
        auto *panel = new QWidget;
        auto *panelColumn = new QVBoxLayout(panel);
        panelColumn->setSpacing(12);
        auto *icon = new QLabel(QString(glyph::error), panel);
        QFont glyphs(materialIconFontFamily());
        glyphs.setPixelSize(56);
        icon->setFont(glyphs);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("color: %1;").arg(AppColorScheme::light().error.name()));
        panelColumn->addWidget(icon, 0, Qt::AlignHCenter);
        auto *message = new QLabel(state.errorMessage.value_or(i18n(QStringLiteral("common.error_occurred"))), panel);
        message->setObjectName(QStringLiteral("bannersErrorText"));
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        panelColumn->addWidget(message, 0, Qt::AlignHCenter);
        auto *retry = new QPushButton(i18n(QStringLiteral("common.retry")), panel);
        retry->setObjectName(QStringLiteral("bannersRetry"));
        retry->setIcon(materialGlyphIcon(glyph::refresh, QColor(0x42, 0x42, 0x42)));
        retry->setCursor(Qt::PointingHandCursor);
        connect(retry, &QPushButton::clicked, this, [self] {
            if (self) self->applyFilter();
        });
        panelColumn->addWidget(retry, 0, Qt::AlignHCenter);
        next = centredColumn(panel);
    } else if (mode == QLatin1String("empty")) {
        next = new EmptyBanners([self] {
            if (self) self->openCreate();
        });
    } else {
        auto *list = new BannerListView(
            state.banners,
            [self](const BannerModel &banner) {
                if (self) self->openEdit(banner);
            },
            [self](const BannerModel &banner) {
                if (self) detached(self->confirmDelete(banner), kBannersLog);
            },
            columns_);
        list->fitWidth(listWidth());
        if (columns_ == 3) {
            // The list's stretch of 1000 against 1 on each side gives it nearly the whole row
            // until it reaches 1200; beyond that the two side stretches share the rest and centre
            // it.
            list->setMaximumWidth(kDesktopMaxWidth);
            auto *wrap = new QWidget;
            auto *row = new QHBoxLayout(wrap);
            row->setContentsMargins(0, 0, 0, 0);
            row->addStretch(1);
            row->addWidget(list, 1000);
            row->addStretch(1);
            next = wrap;
        } else {
            next = list;
        }
    }
    // The list keeps its own height and the stretch after it pushes it to the top; the other views
    // take all the free height.
    contentColumn_->addWidget(next, mode == QLatin1String("list") ? 0 : 1);
    if (mode == QLatin1String("list")) contentColumn_->addStretch(1);
    current_ = next;
    // A centred panel fills the view and still lets the header collapse; the list sizes itself.
    if (mode != QLatin1String("list")) collapsing_->keepCollapsible(next);
}

// Stores the filter, hands both filters back to the header so it shows the pair in force, then
// reloads. nullopt means no filter on placement.
void BannersBody::setPlacement(std::optional<BannerPlacement> placement) {
    placement_ = placement;
    header_->setFilters(placement_, platform_);
    applyFilter();
}

void BannersBody::setPlatform(std::optional<BannerPlatform> platform) {
    platform_ = platform;
    header_->setFilters(placement_, platform_);
    applyFilter();
}

// Loads with both stored filters, so the retry button repeats the failed query rather than
// dropping them.
void BannersBody::applyFilter() { detached(cubit_->loadBanners(BannerListQuery{placement_, platform_}), kBannersLog); }

void BannersBody::openCreate() { openForm(std::nullopt); }

void BannersBody::openEdit(const BannerModel &banner) { openForm(banner); }

// No banner means create, a banner means edit. Without a navigator above this widget the global
// one is used, and with neither nothing opens.
void BannersBody::openForm(std::optional<BannerModel> banner) {
    Navigator *navigator = Navigator::of(this);
    if (!navigator) navigator = navigatorKey.currentState();
    if (!navigator) return;
    // The form shares this page's holder, which reloads the list itself after a save.
    std::shared_ptr<BannerCubit> cubit = cubit_;
    navigator->push(PageRoute{{QStringLiteral("/banners/form"), {}}, [cubit, banner](QWidget *parent) -> QWidget * {
        return new BannerFormPage(cubit, banner, parent);
    }});
}

// Takes the banner by value because the coroutine outlives the call: a render while the dialog is
// open may destroy the list that held the original.
QCoro::Task<> BannersBody::confirmDelete(BannerModel banner) {
    QPointer<BannersBody> self(this);
    const AppColorScheme colours = AppColorScheme::light();
    const QString message = i18n(QStringLiteral("banner.delete_confirm"), {{QStringLiteral("title"), banner.title}});
    QPointer<ModalSheet> dialog = showConfirmDialog(
        this, {.objectName = QStringLiteral("DeleteBannerDialog"),
               .title = [](QWidget *parent) { return new QLabel(i18n(QStringLiteral("banner.delete_title")), parent); },
               .message =
                   [message](QWidget *parent) {
                       auto *label = new QLabel(message, parent);
                       label->setWordWrap(true);
                       return label;
                   },
               .cancelText = i18n(QStringLiteral("common.cancel")),
               .confirmText = i18n(QStringLiteral("common.delete")),
               .cancelName = QStringLiteral("deleteCancel"),
               .confirmName = QStringLiteral("deleteConfirm"),
               .confirmColor = colours.error,
               .onConfirmColor = colours.onError});
    if (!dialog) co_return;
    auto waiting = dialog->result();
    const QVariant answer = co_await std::move(waiting);
    // The body may be gone by the time the dialog is answered, so self is checked before the cubit
    // is reached. An invalid QVariant converts to false, so an empty answer deletes nothing.
    if (!self || !answer.toBool()) co_return;
    detached(self->cubit_->deleteBanner(banner.id), kBannersLog);
}

// The 32 is the content's left and right margins of 16. In three columns a 1400 viewport gives
// min(1368, 1200) = 1200; a 600 viewport in fewer columns gives 568. The lower bound of 1 covers a
// viewport not yet laid out.
int BannersBody::listWidth() const {
    const int available = std::max(1, scroll_->viewport()->width() - 32);
    return columns_ == 3 ? std::min(available, kDesktopMaxWidth) : available;
}

// Pins the button 24 from the right and bottom edges. In an 800 by 600 body a 150 by 52 button
// lands at x = 626, y = 524. Raising it keeps it above the scroll area.
void BannersBody::placeAddButton() {
    const QSize size = addGuard_->sizeHint();
    addGuard_->setGeometry(width() - size.width() - 24, height() - size.height() - 24, size.width(), size.height());
    addGuard_->raise();
}

void BannersBody::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Runs first because it may replace the list; the lookup after it then finds the current one.
    applyWidth(false);
    if (BannerListView *list = listView()) list->fitWidth(listWidth());
    placeAddButton();
}

// The body can be built before it is in its final window, so the class measured in the constructor
// is checked again here.
void BannersBody::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    applyWidth(false);
    placeAddButton();
}

// --- BannersPage ---

BannersPage::BannersPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BannersPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!sl.isRegistered<BannerRepository>()) {
        qWarning().noquote() << kBannersLog << "no banner repository registered";
        layout->addWidget(new ErrorView(i18n(QStringLiteral("common.error_occurred")), {}, this));
        // cubit_ and body_ stay null on this path, so callers of the accessors and the destructor
        // have to allow for that.
        return;
    }
    cubit_ = std::make_shared<BannerCubit>(sl.get<BannerRepository>());
    HolderScope::provide<BannerCubit>(this, cubit_);
    body_ = new BannersBody(cubit_, this);
    layout->addWidget(body_);
    // Started after the body has subscribed, so the body sees the states this load produces. No
    // filter is passed, which matches the body's empty filters.
    detached(cubit_->loadBanners(), kBannersLog);
}

// Closes the cubit explicitly, because an open form may still share ownership and keep it alive.
// The body is a child widget and is destroyed after this runs.
BannersPage::~BannersPage() {
    if (cubit_) cubit_->close();
}

} // namespace banner

#include "moc_banners_page.cpp"
