/*
 * Puts the coupons section on screen: a strip with the status tabs and the bulk button above a
 * stack of blank, spinner, error and tabs pages. Each state of the holder goes first to render,
 * which picks the page, and then to feedback, which shows a message or the analytics sheet. Card
 * actions travel the other way: callbacks ask for confirmation where needed and start a holder
 * task detached, whose outcome returns as a new state. The last loaded coupons are cached, so a
 * filled list stays on show while an action runs or fails.
 */
#include "feature/promotion/presentation/coupon_tab.h"

#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/retranslate.h"
#include "feature/promotion/presentation/bulk_coupon_sheet.h"
#include "feature/promotion/presentation/coupon_analytics_sheet.h"
#include "feature/promotion/presentation/coupon_card.h"
#include "feature/promotion/presentation/coupon_cubit.h"
#include "feature/promotion/presentation/coupon_wizard_page.h"
#include "shared/lazy_card_list.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>


namespace promotion {

namespace coupon_tab_detail {

constexpr QRgb kPauseOrange = 0xFFF57C00;
constexpr QRgb kDeleteRed = 0xFFE53935;
inline constexpr QChar kSparkle{0xE65F};  // auto_awesome
// What a coupon row not built yet counts for in the one-a-row list; each built one takes its own.
constexpr int kRowEstimate = 230;

// Turns a task with a bool answer into one without a result, for use with detached. Nothing is
// lost by dropping the answer, because the holder reports a failure as an error state.
QCoro::Task<> ignoringResult(QCoro::Task<bool> task) { co_await std::move(task); }

QLabel *wrappedLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace coupon_tab_detail

// ---- one status tab ----

CouponListView::CouponListView(std::shared_ptr<CouponCubit> cubit, QWidget *parent)
    : CouponCardList({.cardWidth = 520, .mostColumns = 3, .cellRatio = cellRatio(true)},
                     {.cardWidth = 420, .mostColumns = 2, .cellRatio = cellRatio(false)}, 2, coupon_tab_detail::kRowEstimate,
                     parent),
      cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("CouponListView"));
    list()->setObjectName(QStringLiteral("couponList"));
    auto *empty = new QLabel;
    setTranslatedText(empty, QStringLiteral("promotion.coupon.empty"));
    empty->setObjectName(QStringLiteral("couponEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setWordWrap(true);
    empty->setContentsMargins(24, 0, 24, 0);
    empty_ = empty;
    setEmptyWidget(empty, 120);
}

CouponListView::~CouponListView() = default;

int CouponListView::gridColumns(int availableWidth, bool wide) {
    // The card widths and column limits repeat those given to the base class in the constructor,
    // so both places have to change together.
    return wide ? promotionGridColumns(availableWidth, 520, 3) : promotionGridColumns(availableWidth, 420, 2);
}

// Builds the card for one coupon and chooses its callbacks by status: an active coupon gets a
// pause callback, any other a resume callback, never both. Edit, pause and delete need this view
// for a route or a dialog and go through the guarded pointer; resume and analytics need only the
// holder.
CouponCard *CouponListView::makeCard(const Coupon &coupon, int, bool grid, QWidget *parent) {
    // Every card action may run after this view is gone (a dialog's answer, a route's close).
    const QPointer<CouponListView> self(this);
    // The copied shared pointer keeps the holder alive for as long as a callback that captured it
    // exists.
    const auto cubit = cubit_;
    const QString id = coupon.id;
    CouponCard::Options options;
    // The coupon is captured by value, so the callback does not depend on a list that a reload may
    // have replaced since the card was built.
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
    // Grid cards get no margins of their own; in the one-column list a card asks for 12 at the
    // sides and 6 above and below.
    options.margin = grid ? QMargins() : QMargins(12, 6, 12, 6);
    return new CouponCard(coupon, std::move(options), parent);
}

// Pushes the wizard as a route that also carries the coupon in its settings. Without a navigator
// for the list the call does nothing.
void CouponListView::openEditor(const Coupon &coupon) {
    Navigator *navigator = Navigator::of(list());
    if (!navigator) return;
    // Nothing reloads when it closes: the holder reloads after a save.
    navigator->push(PageRoute{RouteSettings{QStringLiteral("/coupon-wizard"), coupon},
                              [cubit = cubit_, coupon](QWidget *parent) {
                                  // The builder owns copies of the holder and the coupon, so it
                                  // does not need this view when it runs.
                                  return new CouponWizardPage(cubit, coupon, parent);
                              }});
}

// Opens the question and returns at once with the dialog, or null when none was shown. Nothing is
// paused yet at that point: the request starts from the dialog's closed signal. Name and id are
// copied first, so the coupon passed in need not outlive the call.
ModalSheet *CouponListView::confirmPause(const Coupon &coupon) {
    const QString name = coupon.name;
    QPointer<ModalSheet> dialog = showConfirmDialog(
        list(), {.objectName = QStringLiteral("CouponPauseDialog"),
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
    // The dialog is sender and context alike, so the connection ends with it. An empty QVariant
    // converts to false, so closing without an answer counts as a refusal.
    QObject::connect(dialog, &ModalSheet::closed, dialog, [self, cubit, id](const QVariant &result) {
        // Only the confirming button answers true; the dialog has closed before the pause starts.
        if (!result.toBool() || !self) return;
        detached(cubit->pauseCoupon(id), "[CouponTab]");
    });
    return dialog;
}

// Follows the same course as confirmPause, but restyles the confirming button once the dialog
// exists. The button is looked up by the object name passed as confirmName, so the two strings
// have to match; if none is found, the dialog keeps its usual button and still works.
ModalSheet *CouponListView::confirmDelete(const Coupon &coupon) {
    const QString name = coupon.name;
    QPointer<ModalSheet> dialog = showConfirmDialog(
        list(), {.objectName = QStringLiteral("CouponDeleteDialog"),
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
        // QColor::name() gives the colour without its alpha, so 0xFFE53935 becomes #e53935 in the
        // style sheet.
        confirm->setStyleSheet(QStringLiteral("QPushButton { background-color: transparent; color: %1; font-weight: 600; }")
                                   .arg(QColor::fromRgba(coupon_tab_detail::kDeleteRed).name()));
    }
    const QPointer<CouponListView> self(this);
    const auto cubit = cubit_;
    const QString id = coupon.id;
    QObject::connect(dialog, &ModalSheet::closed, dialog, [self, cubit, id](const QVariant &result) {
        // Both a refusal and a view destroyed in the meantime drop the request. The holder itself
        // is still alive here through the captured shared pointer.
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
    auto *strip = promotionPrimaryStrip(QStringLiteral("couponTabStrip"), 4, this);
    // The cast is unchecked and relies on the strip being built with a horizontal layout; another
    // layout type there would make the calls on stripRow undefined.
    auto *stripRow = static_cast<QHBoxLayout *>(strip->layout());
    tabs_ = promotionStatusTabBar({QStringLiteral("promotion.coupon.tabs.active"),
                                   QStringLiteral("promotion.coupon.tabs.inactive")},
                                  true, QStringLiteral("couponStatusTabs"), strip);
    stripRow->addWidget(tabs_, 1);
    bulk_ = new QToolButton(strip);
    bulk_->setObjectName(QStringLiteral("couponBulkGenerate"));
    bulk_->setAutoRaise(true);
    bulk_->setIcon(materialGlyphIcon(d::kSparkle, Qt::white, 22));
    bulk_->setIconSize(QSize(22, 22));
    bulk_->setToolTip(i18n(QStringLiteral("promotion.coupon.bulk_generate.tooltip")));
    // A tooltip is stored as finished text, so it has to be set again whenever the language
    // changes.
    onLanguageChange(bulk_, [bulk = bulk_] { bulk->setToolTip(i18n(QStringLiteral("promotion.coupon.bulk_generate.tooltip"))); });
    bulk_->setCursor(Qt::PointingHandCursor);
    stripRow->addWidget(bulk_);
    column->addWidget(strip);

    const auto pages = promotionTabPages(QStringLiteral("couponSpinner"), this);
    stack_ = pages.stack;
    blankPage_ = pages.blank;
    spinnerPage_ = pages.spinner;
    errorPage_ = pages.error;
    tabsPage_ = pages.tabs;
    auto *tabsColumn = pages.tabsColumn;
    column->addWidget(stack_, 1);
    auto *busyLane = new QWidget(tabsPage_);
    // The lane keeps its height of 2 whether the bar is shown or hidden, so the cards below do not
    // jump when an action starts or ends.
    busyLane->setFixedHeight(2);
    auto *busyLaneBox = new QVBoxLayout(busyLane);
    busyLaneBox->setContentsMargins(0, 0, 0, 0);
    busyBar_ = new QProgressBar(busyLane);
    busyBar_->setObjectName(QStringLiteral("couponBusyBar"));
    // A range from 0 to 0 makes QProgressBar show a moving busy indicator instead of a percentage.
    busyBar_->setRange(0, 0);
    busyBar_->setTextVisible(false);
    busyBar_->setFixedHeight(2);
    // Hidden explicitly, because a child widget otherwise appears together with its parent.
    // isBusy() reads this same flag.
    busyBar_->hide();
    busyLaneBox->addWidget(busyBar_);
    tabsColumn->addWidget(busyLane);

    // Only the cards near the view are built: a store of thousands of coupons costs what the window shows.
    list_ = new CouponListView(cubit_, tabsPage_);
    controller_ = new EasyRefreshController(this);
    refresher_ = promotionRefresher(controller_, list_->list(), QStringLiteral("couponRefresher"), tabsPage_);
    bindPromotionPaging(refresher_, this, holderPaging(cubit_, &CouponCubit::refreshCoupons, &CouponCubit::loadMoreCoupons),
                        "[CouponTab]");
    tabsColumn->addWidget(refresher_, 1);

    // The tab index doubles as the group number: 0 is active and 1 inactive, the order in which
    // setCoupons passes the two lists. Reordering the tabs means reordering the groups too.
    // QTabBar reports -1 when no tab is current, and there is no group to show for it.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (index < 0) return;
        list_->showGroup(index);
        Q_EMIT currentScrollAreaChanged();
    });
    connect(bulk_, &QToolButton::clicked, this, [this] { showBulkGenerateSheet(); });

    // Rendering comes first, so the page already matches the state when a message or sheet appears
    // over it.
    subscription_ = cubit_->listen(this, [this](const CouponState &, const CouponState &now) {
        render(now);
        feedback(now);
    });
    // The state held on opening is drawn once by hand. Feedback is left out on purpose, so an
    // outcome from before the tab existed is not announced again.
    render(cubit_->state());
}

CouponTab::~CouponTab() {
    // QObject would drop the connection only in its own destructor, after the members of this
    // class are gone. Cutting it here keeps a late state from reaching render on a half-destroyed
    // tab.
    QObject::disconnect(subscription_);
    // The frame goes with the tab; nothing may reach it through the controller afterwards.
    controller_->dispose();
}

QAbstractScrollArea *CouponTab::currentScrollArea() const { return content_ == Content::tabs ? list_->list() : nullptr; }

// Emits only on a real change of kind. The callers switch the stack afterwards, so a slot sees the
// new content() and currentScrollArea() while the stack may still show the previous page.
void CouponTab::setContent(Content content) {
    if (content == content_) return;
    content_ = content;
    Q_EMIT currentScrollAreaChanged();
}

// Asks isHidden() rather than isVisible(), so the answer follows the choice made in buildTabView
// even while the tab itself is off screen.
bool CouponTab::isBusy() const { return content_ == Content::tabs && !busyBar_->isHidden(); }

// Passes the width of the whole window, not of the tab, because the choice between narrow and wide
// layouts is made on the window.
void CouponTab::applyWidths() {
    const int windowWidth = window() ? window()->width() : width();
    list_->setWindowWidth(windowWidth);
}

void CouponTab::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    applyWidths();
}

// Shows the tabs page for a list, whether freshly loaded or cached. The split yields two entries,
// active and everything else, so the two lookups below cover all coupons. The busy flag only
// drives the thin bar; the cards stay in place beneath it.
void CouponTab::buildTabView(const QList<Coupon> &coupons, bool hasMore, bool busy) {
    const auto split = cubit_->getCouponsByStatus(coupons);
    // The width is set before the coupons, so cards are laid out for the present window rather
    // than for an earlier one.
    applyWidths();
    list_->setCoupons(split.value(CouponStatus::active), split.value(CouponStatus::inactive));
    busyBar_->setVisible(busy);
    setContent(Content::tabs);
    stack_->setCurrentWidget(tabsPage_);
    // The new rows are laid out first, so the frame judges their height rather than an empty view.
    if (hasMore && !refresher_->hasMore()) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    refresher_->setHasMore(hasMore);
}

// Draws a state. Loaded replaces the cache and shows the tabs; no other state touches the cache.
// With coupons cached, those states keep the list on show and add the busy bar for Loading and
// Submitting. With 20 coupons cached, for instance, an Error leaves the 20 cards standing and only
// feedback reports it.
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
    // The cache is empty before the first load, but also after a load that found no coupons. Such
    // a load shows the tabs page with its empty text, and a later submit then switches to the
    // spinner.
    if (cache_.isEmpty()) {
        if (loading || submitting) {
            setContent(Content::spinner);
            stack_->setCurrentWidget(spinnerPage_);
        } else if (const auto *error = std::get_if<coupon_state::Error>(&state.kind)) {
            setContent(Content::error);
            // Removes the view of the previous failure, so the page holds one at a time. After a
            // later success the old view simply stays behind in the stack, and the pointer remains
            // valid until the next failure.
            delete errorView_;
            const auto cubit = cubit_;
            // Worded from its cause, so a language switch on the open page words it anew.
            errorView_ = new ErrorView(
                [failure = *error] { return failure.cause ? errorMessage(failure.cause) : failure.message; },
                [cubit] { detached(coupon_tab_detail::ignoringResult(cubit->loadCoupons(false)), "[CouponTab]"); }, errorPage_);
            errorView_->setObjectName(QStringLiteral("couponErrorView"));
            errorPage_->layout()->addWidget(errorView_);
            stack_->setCurrentWidget(errorPage_);
        } else {
            // Initial ends here, and so does an action's outcome such as Paused while nothing is
            // cached.
            setContent(Content::blank);
            stack_->setCurrentWidget(blankPage_);
        }
        return;
    }
    // None of the states that get this far carries a paging flag, so further pages are assumed by
    // default and the next Loaded state settles the question.
    bool hasMore = true;
    if (loading) {
        const auto *current = cubit_->state().asLoaded();
        hasMore = current ? current->hasMore : true;
    }
    buildTabView(cache_, hasMore, loading || submitting);
}

// Announces outcomes that are shown once rather than drawn as a page. States without a branch stay
// silent; Success is one of them, and the wizard page reports its own save.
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
        // Uses the message as it was worded when the failure arose. The error view of render, by
        // contrast, words it anew from its cause.
        AppMessage::error(this, error->message);
    }
}

// The window's width class decides the form: on desktop a dialog at most 820 wide and 820 high,
// otherwise a bottom sheet with scroll control. The class is read once, on opening, and handed to
// the content as well.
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

// Chooses between dialog and bottom sheet as showAnalytics does, with a dialog at most 680 wide.
// The sheet receives the same holder as the tab, so any state set through it reaches render and
// feedback here.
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
