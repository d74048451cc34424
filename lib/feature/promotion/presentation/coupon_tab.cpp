#include "feature/promotion/presentation/coupon_tab.h"

#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "feature/promotion/presentation/bulk_coupon_sheet.h"
#include "feature/promotion/presentation/coupon_analytics_sheet.h"
#include "feature/promotion/presentation/coupon_card.h"
#include "feature/promotion/presentation/coupon_cubit.h"
#include "feature/promotion/presentation/coupon_wizard_page.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace promotion {

namespace coupon_tab_detail {

constexpr int kGap = 12;
constexpr int kWideWindow = 900;
constexpr QRgb kPauseOrange = 0xFFF57C00;
constexpr QRgb kDeleteRed = 0xFFE53935;
inline constexpr QChar kSparkle{0xE65F};  // auto_awesome

QCoro::Task<> ignoringResult(QCoro::Task<bool> task) { co_await std::move(task); }

QColor primaryOf(const QWidget *widget) { return widget->palette().color(QPalette::Active, QPalette::Highlight); }

QLabel *wrappedLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

int heightOf(QWidget *card, int width) {
    return card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
}

} // namespace coupon_tab_detail

// ---- one status tab ----

CouponListView::CouponListView(std::shared_ptr<CouponCubit> cubit, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("CouponListView"));
    auto *empty = new QLabel(i18n(QStringLiteral("promotion.coupon.empty")), this);
    empty->setObjectName(QStringLiteral("couponEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setWordWrap(true);
    empty_ = empty;
}

CouponListView::~CouponListView() = default;

int CouponListView::gridColumns(int availableWidth, bool wide) {
    const int card = wide ? 520 : 420;
    const int most = wide ? 3 : 2;
    const int fit = int(std::floor(double(availableWidth + coupon_tab_detail::kGap) / double(card + coupon_tab_detail::kGap)));
    return std::clamp(fit, 2, most);
}

void CouponListView::setWindowWidth(int windowWidth) {
    if (windowWidth == windowWidth_ && laidOut_) return;
    const bool wasWide = windowWidth_ >= coupon_tab_detail::kWideWindow;
    windowWidth_ = windowWidth;
    const bool grid = windowWidth >= coupon_tab_detail::kWideWindow || windowClassFor(windowWidth) != WindowClass::mobile;
    if (grid == grid_) {
        // The view's own width changes reach it as resizes; here only the wide layout matters.
        if (!laidOut_ || wasWide != (windowWidth >= coupon_tab_detail::kWideWindow)) relayout();
        return;
    }
    // The cards' margins differ between grid and list: all are built anew.
    grid_ = grid;
    for (auto *card : std::as_const(cards_)) retire(card);
    cards_.clear();
    rebuild(std::exchange(coupons_, {}));
}

void CouponListView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (event->size().width() != event->oldSize().width() || cards_.isEmpty()) relayout();
}

CouponCard *CouponListView::makeCard(const Coupon &coupon, bool grid) {
    // Every card action may run after this view is gone (a dialog's answer, a route's close).
    const QPointer<CouponListView> self(this);
    const auto cubit = cubit_;
    const QString id = coupon.id;
    CouponCard::Options options;
    options.onEdit = [self, coupon] {
        if (self) self->openEditor(coupon);
    };
    if (coupon.status == CouponStatus::active)
        options.onPause = [self, coupon] {
            if (self) self->confirmPause(coupon);
        };
    else
        options.onResume = [cubit, id] { detached(cubit->resumeCoupon(id), "[CouponTab]"); };
    options.onDelete = [self, coupon] {
        if (self) self->confirmDelete(coupon);
    };
    options.onTap = [cubit, id] { detached(cubit->loadAnalytics(id), "[CouponTab]"); };
    options.margin = grid ? QMargins() : QMargins(12, 6, 12, 6);
    auto *card = new CouponCard(coupon, std::move(options), this);
    return card;
}

void CouponListView::setCoupons(const QList<Coupon> &coupons) {
    if (laidOut_ && coupons == coupons_) return;
    rebuild(coupons);
}

void CouponListView::rebuild(const QList<Coupon> &coupons) {
    // Cards of unchanged coupons stay; the rest are built anew.
    QHash<QString, CouponCard *> kept;
    for (auto *card : std::as_const(cards_)) {
        if (!kept.contains(card->coupon().id)) kept.insert(card->coupon().id, card);
        else retire(card);
    }
    QList<CouponCard *> next;
    next.reserve(coupons.size());
    for (const auto &coupon : coupons) {
        auto it = kept.find(coupon.id);
        if (it != kept.end() && it.value()->coupon() == coupon) {
            next << it.value();
            kept.erase(it);
        } else {
            auto *card = makeCard(coupon, grid_);
            next << card;
        }
    }
    for (auto *card : std::as_const(kept)) retire(card);
    cards_ = std::move(next);
    coupons_ = coupons;
    relayout();
}

void CouponListView::retire(CouponCard *card) {
    // A card may be the one whose button started this redraw: it goes once the event is over.
    // One batch for all, since a thousand deferred deletions each search the whole event queue.
    card->hide();
    retired_ << card;
    if (retired_.size() > 1) return;
    QTimer::singleShot(0, this, [this] {
        const auto batch = std::exchange(retired_, {});
        for (const auto &card : batch) delete card.data();
    });
}

void CouponListView::relayout() {
    laidOut_ = true;
    const int width = this->width();
    empty_->setVisible(cards_.isEmpty());
    if (cards_.isEmpty()) {
        columns_ = grid_ ? gridColumns(width, windowWidth_ >= coupon_tab_detail::kWideWindow) : 1;
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        empty_->setGeometry(24, 0, std::max(0, width - 48), std::max(height(), 120));
        return;
    }
    int total = 0;
    if (grid_) {
        const bool wide = windowWidth_ >= coupon_tab_detail::kWideWindow;
        constexpr int gap = coupon_tab_detail::kGap;
        columns_ = gridColumns(width, wide);
        const int cellWidth = std::max(1, (width - 2 * gap - (columns_ - 1) * gap) / columns_);
        int cellHeight = int(std::lround(cellWidth / cellRatio(wide)));
        // A cell never clips its card.
        for (auto *card : std::as_const(cards_)) cellHeight = std::max(cellHeight, coupon_tab_detail::heightOf(card, cellWidth));
        for (int i = 0; i < cards_.size(); ++i) {
            const int r = i / columns_, c = i % columns_;
            cards_[i]->setGeometry(gap + c * (cellWidth + gap), gap + r * (cellHeight + gap), cellWidth, cellHeight);
            cards_[i]->show();
        }
        const int rows = int((cards_.size() + columns_ - 1) / columns_);
        total = 2 * gap + rows * cellHeight + (rows - 1) * gap;
    } else {
        columns_ = 1;
        int y = 8;
        for (auto *card : std::as_const(cards_)) {
            const int h = coupon_tab_detail::heightOf(card, width);
            card->setGeometry(0, y, width, h);
            card->show();
            y += h;
        }
        total = y + 8;
    }
    setFixedHeight(total);
}

void CouponListView::openEditor(const Coupon &coupon) {
    Navigator *navigator = Navigator::of(this);
    if (!navigator) return;
    // Nothing reloads when it closes: the holder reloads after a save.
    navigator->push(PageRoute{RouteSettings{QStringLiteral("/coupon-wizard"), coupon},
                              [cubit = cubit_, coupon](QWidget *parent) {
                                  return new CouponWizardPage(cubit, coupon, parent);
                              }});
}

ModalSheet *CouponListView::confirmPause(const Coupon &coupon) {
    const QString name = coupon.name;
    QPointer<ModalSheet> dialog = showConfirmDialog(
        this, {.objectName = QStringLiteral("CouponPauseDialog"),
               .title = [](QWidget *parent) { return new QLabel(i18n(QStringLiteral("promotion.coupon.pause.title")), parent); },
               .message =
                   [name](QWidget *parent) {
                       return coupon_tab_detail::wrappedLabel(
                           i18n(QStringLiteral("promotion.coupon.pause.message"), {{QStringLiteral("name"), name}}), parent);
                   },
               .cancelText = i18n(QStringLiteral("common.cancel")),
               .confirmText = i18n(QStringLiteral("promotion.coupon.pause.action")),
               .cancelName = QStringLiteral("couponPauseCancel"),
               .confirmName = QStringLiteral("couponPauseConfirm"),
               .confirmColor = QColor::fromRgba(coupon_tab_detail::kPauseOrange),
               .onConfirmColor = Qt::white});
    if (!dialog) return nullptr;
    const QPointer<CouponListView> self(this);
    const auto cubit = cubit_;
    const QString id = coupon.id;
    QObject::connect(dialog, &ModalSheet::closed, dialog, [self, cubit, id](const QVariant &result) {
        // Only the confirming button answers true; the dialog has closed before the pause starts.
        if (!result.toBool() || !self) return;
        detached(cubit->pauseCoupon(id), "[CouponTab]");
    });
    return dialog;
}

ModalSheet *CouponListView::confirmDelete(const Coupon &coupon) {
    const QString name = coupon.name;
    QPointer<ModalSheet> dialog = showConfirmDialog(
        this, {.objectName = QStringLiteral("CouponDeleteDialog"),
               .title = [](QWidget *parent) { return new QLabel(i18n(QStringLiteral("promotion.coupon.delete.title")), parent); },
               .message =
                   [name](QWidget *parent) {
                       return coupon_tab_detail::wrappedLabel(
                           i18n(QStringLiteral("promotion.coupon.delete.message"), {{QStringLiteral("name"), name}}), parent);
                   },
               .cancelText = i18n(QStringLiteral("common.cancel")),
               .confirmText = i18n(QStringLiteral("common.delete")),
               .cancelName = QStringLiteral("couponDeleteCancel"),
               .confirmName = QStringLiteral("couponDeleteConfirm"),
               .confirmColor = QColor::fromRgba(coupon_tab_detail::kDeleteRed),
               .onConfirmColor = Qt::white});
    if (!dialog) return nullptr;
    // Delete is a red text button rather than a filled one.
    if (auto *confirm = dialog->findChild<QPushButton *>(QStringLiteral("couponDeleteConfirm"))) {
        confirm->setProperty("variant", QStringLiteral("text"));
        confirm->setStyleSheet(QStringLiteral("QPushButton { background-color: transparent; color: %1; font-weight: 600; }")
                                   .arg(QColor::fromRgba(coupon_tab_detail::kDeleteRed).name()));
    }
    const QPointer<CouponListView> self(this);
    const auto cubit = cubit_;
    const QString id = coupon.id;
    QObject::connect(dialog, &ModalSheet::closed, dialog, [self, cubit, id](const QVariant &result) {
        if (!result.toBool() || !self) return;
        detached(cubit->deleteCoupon(id), "[CouponTab]");
    });
    return dialog;
}

// ---- the tab ----

CouponTab::CouponTab(std::shared_ptr<CouponCubit> cubit, QWidget *parent) : QWidget(parent), cubit_(std::move(cubit)) {
    namespace d = coupon_tab_detail;
    setObjectName(QStringLiteral("CouponTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The primary strip: the status tabs and the bulk generation button.
    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("couponTabStrip"));
    strip->setAutoFillBackground(true);
    QPalette stripPalette = strip->palette();
    stripPalette.setColor(QPalette::Window, d::primaryOf(this));
    strip->setPalette(stripPalette);
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(0, 0, 4, 0);
    stripRow->setSpacing(0);
    tabs_ = new QTabBar(strip);
    tabs_->setObjectName(QStringLiteral("couponStatusTabs"));
    tabs_->setExpanding(true);
    tabs_->setDrawBase(false);
    tabs_->addTab(i18n(QStringLiteral("promotion.coupon.tabs.active")));
    tabs_->addTab(i18n(QStringLiteral("promotion.coupon.tabs.inactive")));
    tabs_->setStyleSheet(QStringLiteral("QTabBar { background: transparent; }"
                                        "QTabBar::tab { background: transparent; color: rgba(255,255,255,179); border: none;"
                                        " border-bottom: 3px solid transparent; padding: 12px 16px; font-size: 14px;"
                                        " font-weight: 500; }"
                                        "QTabBar::tab:selected { color: white; border-bottom: 3px solid white; font-weight: 700; }"));
    stripRow->addWidget(tabs_, 1);
    bulk_ = new QToolButton(strip);
    bulk_->setObjectName(QStringLiteral("couponBulkGenerate"));
    bulk_->setAutoRaise(true);
    bulk_->setIcon(materialGlyphIcon(d::kSparkle, Qt::white, 22));
    bulk_->setIconSize(QSize(22, 22));
    bulk_->setToolTip(i18n(QStringLiteral("promotion.coupon.bulk_generate.tooltip")));
    bulk_->setCursor(Qt::PointingHandCursor);
    stripRow->addWidget(bulk_);
    column->addWidget(strip);

    stack_ = new QStackedWidget(this);
    column->addWidget(stack_, 1);

    blankPage_ = new QWidget(stack_);
    stack_->addWidget(blankPage_);

    spinnerPage_ = new QWidget(stack_);
    spinnerPage_->setObjectName(QStringLiteral("couponSpinner"));
    auto *spinnerBox = new QVBoxLayout(spinnerPage_);
    spinnerBox->addWidget(new BusySpinner(36, d::primaryOf(this), spinnerPage_), 0, Qt::AlignCenter);
    stack_->addWidget(spinnerPage_);

    errorPage_ = new QWidget(stack_);
    new QVBoxLayout(errorPage_);
    stack_->addWidget(errorPage_);

    // The tab view: the busy bar over one paged frame that serves both status tabs.
    tabsPage_ = new QWidget(stack_);
    auto *tabsColumn = new QVBoxLayout(tabsPage_);
    tabsColumn->setContentsMargins(0, 0, 0, 0);
    tabsColumn->setSpacing(0);
    auto *busyLane = new QWidget(tabsPage_);
    busyLane->setFixedHeight(2);
    auto *busyLaneBox = new QVBoxLayout(busyLane);
    busyLaneBox->setContentsMargins(0, 0, 0, 0);
    busyBar_ = new QProgressBar(busyLane);
    busyBar_->setObjectName(QStringLiteral("couponBusyBar"));
    busyBar_->setRange(0, 0);
    busyBar_->setTextVisible(false);
    busyBar_->setFixedHeight(2);
    busyBar_->hide();
    busyLaneBox->addWidget(busyBar_);
    tabsColumn->addWidget(busyLane);

    scroll_ = new QScrollArea(tabsPage_);
    scroll_->setObjectName(QStringLiteral("couponScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (size_t i = 0; i < lists_.size(); ++i) {
        lists_[i] = new CouponListView(cubit_, this);
        lists_[i]->setObjectName(i == 0 ? QStringLiteral("couponListActive") : QStringLiteral("couponListInactive"));
        lists_[i]->hide();
    }
    controller_ = new EasyRefreshController(this);
    refresher_ = new EasyRefresher(controller_, scroll_,
                                   EasyRefresher::Options{.enableRefresh = true,
                                                          .hasMore = false,
                                                          .headerExtent = 72,
                                                          .triggerDistance = 68,
                                                          .loadMoreOffset = 160},
                                   tabsPage_);
    refresher_->setObjectName(QStringLiteral("couponRefresher"));
    const QPointer<CouponTab> self(this);
    refresher_->setOnRefresh([self] {
        if (self) detached(self->onRefresh(), "[CouponTab]");
    });
    refresher_->setOnLoad([self] {
        if (self) detached(self->onLoadMore(), "[CouponTab]");
    });
    tabsColumn->addWidget(refresher_, 1);
    stack_->addWidget(tabsPage_);
    showTab(0);

    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0) showTab(index);
    });
    connect(bulk_, &QToolButton::clicked, this, [this] { showBulkGenerateSheet(); });

    subscription_ = cubit_->listen(this, [this](const CouponState &, const CouponState &now) {
        render(now);
        feedback(now);
    });
    render(cubit_->state());
}

CouponTab::~CouponTab() {
    QObject::disconnect(subscription_);
    // The frame goes with the tab; nothing may reach it through the controller afterwards.
    controller_->dispose();
}

CouponListView *CouponTab::currentListView() const { return shownTab_ >= 0 ? lists_[size_t(shownTab_)] : nullptr; }

QAbstractScrollArea *CouponTab::currentScrollArea() const { return content_ == Content::tabs ? scroll_ : nullptr; }

void CouponTab::setContent(Content content) {
    if (content == content_) return;
    content_ = content;
    Q_EMIT currentScrollAreaChanged();
}

bool CouponTab::isBusy() const { return content_ == Content::tabs && !busyBar_->isHidden(); }

void CouponTab::showTab(int index) {
    if (index == shownTab_) return;
    if (shownTab_ >= 0) {
        scrollOffsets_[size_t(shownTab_)] = scroll_->verticalScrollBar()->value();
        QWidget *leaving = scroll_->takeWidget();
        if (leaving) {
            leaving->setParent(this);
            leaving->hide();
        }
    }
    shownTab_ = index;
    auto *list = lists_[size_t(index)];
    scroll_->setWidget(list);
    list->show();
    applyWidths();
    scroll_->verticalScrollBar()->setValue(scrollOffsets_[size_t(index)]);
    Q_EMIT currentScrollAreaChanged();
}

void CouponTab::applyWidths() {
    const int windowWidth = window() ? window()->width() : width();
    for (auto *list : lists_) list->setWindowWidth(windowWidth);
}

void CouponTab::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    applyWidths();
}

void CouponTab::buildTabView(const QList<Coupon> &coupons, bool hasMore, bool busy) {
    const auto split = cubit_->getCouponsByStatus(coupons);
    applyWidths();
    lists_[0]->setCoupons(split.value(CouponStatus::active));
    lists_[1]->setCoupons(split.value(CouponStatus::inactive));
    busyBar_->setVisible(busy);
    setContent(Content::tabs);
    stack_->setCurrentWidget(tabsPage_);
    // The new rows are laid out first, so the frame judges their height rather than an empty view.
    if (hasMore && !refresher_->hasMore()) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    refresher_->setHasMore(hasMore);
}

void CouponTab::render(const CouponState &state) {
    if (const auto *loaded = state.asLoaded()) {
        cache_ = loaded->coupons;
        buildTabView(cache_, loaded->hasMore, false);
        // A reload from page 1 (an action, a retry) starts the footer afresh.
        if (loaded->page == 1 && !loaded->isLoadingMore && loaded->hasMore && controller_->footerPhase() == FPhase::noMore)
            controller_->loadComplete();
        return;
    }
    const bool loading = state.is<coupon_state::Loading>();
    const bool submitting = state.is<coupon_state::Submitting>();
    if (cache_.isEmpty()) {
        if (loading || submitting) {
            setContent(Content::spinner);
            stack_->setCurrentWidget(spinnerPage_);
        } else if (const auto *error = std::get_if<coupon_state::Error>(&state.kind)) {
            setContent(Content::error);
            delete errorView_;
            const auto cubit = cubit_;
            errorView_ = new ErrorView(
                error->message, [cubit] { detached(coupon_tab_detail::ignoringResult(cubit->loadCoupons(false)), "[CouponTab]"); },
                errorPage_);
            errorView_->setObjectName(QStringLiteral("couponErrorView"));
            errorPage_->layout()->addWidget(errorView_);
            stack_->setCurrentWidget(errorPage_);
        } else {
            setContent(Content::blank);
            stack_->setCurrentWidget(blankPage_);
        }
        return;
    }
    bool hasMore = true;
    if (loading) {
        const auto *current = cubit_->state().asLoaded();
        hasMore = current ? current->hasMore : true;
    }
    buildTabView(cache_, hasMore, loading || submitting);
}

void CouponTab::feedback(const CouponState &state) {
    if (const auto *analytics = std::get_if<coupon_state::AnalyticsLoaded>(&state.kind)) {
        showAnalytics(analytics->analytics);
    } else if (state.is<coupon_state::Paused>()) {
        AppMessage::warning(this, i18n(QStringLiteral("promotion.coupon.snackbar.paused")));
    } else if (state.is<coupon_state::Resumed>()) {
        AppMessage::success(this, i18n(QStringLiteral("promotion.coupon.snackbar.resumed")));
    } else if (state.is<coupon_state::BulkGenerated>()) {
        AppMessage::success(this, i18n(QStringLiteral("promotion.coupon.snackbar.bulk_generated")));
    } else if (const auto *error = std::get_if<coupon_state::Error>(&state.kind)) {
        AppMessage::error(this, error->message);
    }
}

QCoro::Task<> CouponTab::onRefresh() {
    const QPointer<CouponTab> self(this);
    const auto cubit = cubit_;
    auto refreshing = cubit->refreshCoupons();
    const bool ok = co_await std::move(refreshing);
    if (!self) co_return;
    if (ok) controller_->refreshCompleted(true);
    else controller_->refreshFailed();
}

QCoro::Task<> CouponTab::onLoadMore() {
    const QPointer<CouponTab> self(this);
    const auto cubit = cubit_;
    auto loading = cubit->loadMoreCoupons();
    const bool ok = co_await std::move(loading);
    if (!self) co_return;
    if (!ok) {
        controller_->loadFailed();
        co_return;
    }
    const auto *now = cubit->state().asLoaded();
    if (now && !now->hasMore) controller_->loadNoData();
    else controller_->loadComplete();
}

ModalSheet *CouponTab::showAnalytics(const CouponAnalytics &analytics) {
    const bool desktop = windowClassFor(window()->width()) == WindowClass::desktop;
    auto *content = new CouponAnalyticsSheet(analytics, desktop);
    ModalSheet::Options options;
    if (desktop) {
        options.kind = ModalSheet::Kind::dialog;
        options.maxWidth = 820;
        content->setMaximumHeight(820);
    } else {
        options.kind = ModalSheet::Kind::bottomSheet;
        options.scrollControlled = true;
    }
    return ModalSheet::show(this, content, options);
}

ModalSheet *CouponTab::showBulkGenerateSheet() {
    const bool desktop = windowClassFor(window()->width()) == WindowClass::desktop;
    auto *content = new BulkGenerateSheet(cubit_, desktop);
    ModalSheet::Options options;
    if (desktop) {
        options.kind = ModalSheet::Kind::dialog;
        options.maxWidth = 680;
        content->setMaximumHeight(820);
    } else {
        options.kind = ModalSheet::Kind::bottomSheet;
        options.scrollControlled = true;
    }
    return ModalSheet::show(this, content, options);
}

} // namespace promotion

#include "moc_coupon_tab.cpp"
