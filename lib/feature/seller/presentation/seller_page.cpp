#include "feature/seller/presentation/seller_page.h"

#include "core/di/service_locator.h"
#include "core/routing/navigator.h"
#include "core/services/notification_service.h"
#include "core/state/detached.h"
#include "core/widgets/holder_scope.h"
#include "feature/app_update/data/app_update_service.h"
#include "feature/app_update/presentation/update_prompt_dialog.h"
#include "feature/notification/presentation/notification_badge_cubit.h"
#include "feature/notification/presentation/notification_page.h"
#include "feature/seller/presentation/home/seller_home_content.h"
#include "feature/seller/presentation/seller_nav_rail.h"
#include "feature/seller/presentation/seller_navigation_cubit.h"
#include "feature/seller/presentation/seller_pos_gate.h"
#include "feature/seller/presentation/seller_sections.h"
#include "feature/seller/presentation/seller_shell_dialogs.h"
#include "feature/seller/presentation/seller_sidebar_badge.h"
#include "feature/seller/presentation/shop_app_bar.h"
#include "feature/store_analytics/domain/store_analytics_repository.h"
#include "feature/store_analytics/presentation/analytics_access_gate.h"
#include "feature/store_analytics/presentation/store_revenue_cubit.h"
#include "feature/store_analytics/presentation/store_summary_cubit.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace seller {

namespace {

// The shell's shortcuts use the Control key on every system (Qt calls it Meta on macOS).
#ifdef Q_OS_MACOS
constexpr auto kControl = Qt::META;
#else
constexpr auto kControl = Qt::CTRL;
#endif

std::shared_ptr<notification::NotificationBadgeCubit> processBadge() {
    if (!sl.isRegistered<notification::NotificationBadgeCubit>()) return nullptr;
    return sl.get<notification::NotificationBadgeCubit>();
}

std::shared_ptr<AuthService> registeredSession() {
    if (!sl.isRegistered<AuthService>()) return nullptr;
    return sl.get<AuthService>();
}

std::shared_ptr<store_analytics::StoreAnalyticsRepository> analyticsRepository() {
    if (!sl.isRegistered<store_analytics::StoreAnalyticsRepository>()) return nullptr;
    return sl.get<store_analytics::StoreAnalyticsRepository>();
}

QCoro::Task<> checkForUpdate(QPointer<QWidget> context) {
    if (!sl.isRegistered<app_update::AppUpdateService>()) co_return;
    auto service = sl.get<app_update::AppUpdateService>();
    auto check = service->checkForSellerUpdate();
    const auto result = co_await std::move(check);
    // The shell may have gone while the configuration was read.
    if (result.decision == app_update::UpdateDecision::none || !context) co_return;
    auto prompt = app_update::UpdatePromptDialog::show(context, result, service);
    co_await std::move(prompt);
}

} // namespace

// --- SellerPage ---

SellerPage::SellerPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SellerPage"));
    if (auto repository = analyticsRepository()) {
        summary_ = std::make_shared<store_analytics::StoreSummaryCubit>(repository);
        revenue_ = std::make_shared<store_analytics::StoreRevenueCubit>(repository);
        // The home card's figures are asked for only once the user's rights give them.
        analyticsAccess_ = std::make_shared<store_analytics::AnalyticsAccessGate>(this, registeredSession());
        analyticsAccess_->whenGranted([summary = summary_, revenue = revenue_] {
            detached(summary->load(), "[SellerPage]");
            detached(revenue->load(), "[SellerPage]");
        });
        HolderScope::provide<store_analytics::StoreSummaryCubit>(this, summary_);
        HolderScope::provide<store_analytics::StoreRevenueCubit>(this, revenue_);
        HolderScope::provide<store_analytics::AnalyticsAccessGate>(this, analyticsAccess_);
    }
    navigation_ = std::make_shared<SellerNavigationCubit>();
    HolderScope::provide<SellerNavigationCubit>(this, navigation_);
    // The process-wide badge holder: restarted here at every build, never closed by the shell.
    if (auto badge = processBadge()) {
        badge->startPolling();
        HolderScope::provide<notification::NotificationBadgeCubit>(this, badge);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    content_ = new SellerPageContent(this);
    layout->addWidget(content_);
}

SellerPage::~SellerPage() {
    navigation_->close();
    if (summary_) summary_->close();
    if (revenue_) revenue_->close();
}

// --- SellerPageContent ---

SellerPageContent::SellerPageContent(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SellerPageContent"));
    navigation_ = HolderScope::find<SellerNavigationCubit>(this);
    badge_ = HolderScope::find<notification::NotificationBadgeCubit>(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    cardAnimation_ = new QVariantAnimation(this);
    cardAnimation_->setDuration(600);
    cardAnimation_->setStartValue(0.0);
    cardAnimation_->setEndValue(1.0);
    cardAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    cardAnimation_->start();

    if (navigation_) {
        navigation_->listen(this, [this](const int &, const int &now) { onSectionSelected(now); });
        connect(navigation_.get(), &SellerNavigationCubit::reselected, this,
                [this](int index) { onSectionReselected(index); });
    }
    if (Navigator *application = applicationNavigatorOf(this)) {
        connect(application, &Navigator::changed, this, [this] { followApplicationNavigator(); });
        // Covered by a page, the shell hears of no resize of its own.
        application_ = application;
        application->installEventFilter(this);
    }
    applyLayout(sellerLayoutFor(parent ? parent->size() : size()));
}

SellerPageContent::~SellerPageContent() = default;

QList<QShortcut *> SellerPageContent::shortcuts() const {
    return body_ && rail_ ? body_->findChildren<QShortcut *>(QString(), Qt::FindDirectChildrenOnly)
                          : QList<QShortcut *>();
}

void SellerPageContent::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    applyLayout(sellerLayoutFor(size()));
}

void SellerPageContent::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (firstFrameScheduled_) return;
    firstFrameScheduled_ = true;
    // After the first frame has been painted; not at all if the shell is gone by then.
    QTimer::singleShot(0, this, [this] { afterFirstFrame(); });
}

void SellerPageContent::afterFirstFrame() {
    afterFirstFrameDone_ = true;
    if (sl.isRegistered<NotificationService>())
        detached(sl.get<NotificationService>()->promptForPermissionAfterMount(), "[SellerPage]");
    detached(checkForUpdate(QPointer<QWidget>(this)), "[SellerPage]");
}

bool SellerPageContent::eventFilter(QObject *watched, QEvent *event) {
    // The type first: while the navigator is destroyed its child events reach here as a bare QObject.
    if (event->type() == QEvent::Resize && watched == application_.data() && !isVisible())
        applyLayout(sellerLayoutFor(static_cast<QResizeEvent *>(event)->size()));
    return QWidget::eventFilter(watched, event);
}

std::vector<Navigator::TakenPage> SellerPageContent::takeOpenPages(bool toDesktop) {
    if (!toDesktop) {
        if (!contentNavigator_) return {};
        const QScopedValueRollback guard(navigating_, true);
        return contentNavigator_->takePages(1);
    }
    // Above the shell: a section's page and what it opened, which the content area takes in.
    Navigator *application = application_;
    const int shell = application ? application->indexOf(shellPage()) : -1;
    if (shell < 0) return {};
    const QList<RouteSettings> history = application->history();
    if (shell + 1 >= history.size()) return {};
    const auto section = sectionForRoute(history.at(shell + 1).name);
    if (!section || *section == section_index::overview) return {};
    return application->takePages(shell + 1);
}

QWidget *SellerPageContent::shellPage() const {
    if (!application_) return nullptr;
    for (QWidget *page : application_->pages())
        if (page == this || page->isAncestorOf(this)) return page;
    return nullptr;
}

void SellerPageContent::applyLayout(const SellerLayout &layout) {
    if (laidOut_ && layout == layout_) return;
    const bool crossing = laidOut_ && layout.isDesktop() != layout_.isDesktop();
    laidOut_ = true;
    layout_ = layout;
    // The page shown stays: pages move between the content area and the application's stack.
    // (Taking them shows the shell, whose own resize then finds this layout already chosen.)
    std::vector<Navigator::TakenPage> moving;
    if (crossing) moving = takeOpenPages(layout.isDesktop());
    if (body_) {
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    contentNavigator_ = nullptr;
    rail_ = nullptr;
    appBar_ = nullptr;
    homeScroll_ = nullptr;
    homeColumn_ = nullptr;
    body_ = layout.isDesktop() ? buildDesktop() : buildHome(layout);
    this->layout()->addWidget(body_);
    if (!moving.empty()) {
        if (layout.isDesktop() && contentNavigator_) contentNavigator_->insertPages(std::move(moving));
        else if (application_) application_->insertPages(std::move(moving), shellPage());
    }
    if (layout.isDesktop() && isVisible()) body_->setFocus(Qt::OtherFocusReason);
}

QWidget *SellerPageContent::buildDesktop() {
    auto *desktop = new QWidget(this);
    desktop->setObjectName(QStringLiteral("seller_desktop"));
    desktop->setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(desktop);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto badge = badge_;
    rail_ = new DesktopNavRail(
        navigation_, registeredSession(), [this] { LanguageSwitcherBottomSheet::show(this); },
        [badge]() -> QWidget * { return new SidebarBadge(badge); }, desktop);
    row->addWidget(rail_);

    auto *navigator = new Navigator(desktop);
    navigator->setObjectName(QStringLiteral("seller_content_navigator"));
    navigator->setRouteGenerator([](const RouteSettings &settings) {
        const QString name = settings.name.isEmpty() ? QStringLiteral("/") : settings.name;
        return PageRoute{RouteSettings{name, settings.arguments},
                         [name](QWidget *parent) { return buildSectionPage(name, parent); }};
    });
    row->addWidget(navigator, 1);
    contentNavigator_ = navigator;
    navigator->pushNamed(QStringLiteral("/"));
    // Connected after the first page: a content area that starts at the overview keeps the
    // section the rail marks until the content area moves.
    connect(navigator, &Navigator::changed, this, [this] { followContentArea(); });

    struct Binding {
        QKeySequence keys;
        int index;
    };
    const Binding bindings[] = {
        {QKeySequence(kControl | Qt::Key_P), section_index::products},
        {QKeySequence(kControl | Qt::SHIFT | Qt::Key_P), section_index::pos},
        {QKeySequence(kControl | Qt::Key_O), section_index::orders},
        {QKeySequence(kControl | Qt::Key_S), section_index::shopSettings},
    };
    for (const Binding &binding : bindings) {
        auto *shortcut = new QShortcut(binding.keys, desktop);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(true);
        connect(shortcut, &QShortcut::activated, this, [this, index = binding.index] { this->shortcut(index); });
    }
    // The content takes the keyboard at once, so the shortcuts work without a click first.
    desktop->setFocusProxy(nullptr);
    QTimer::singleShot(0, desktop, [desktop] {
        if (desktop->isVisible() && !desktop->isAncestorOf(QApplication::focusWidget()))
            desktop->setFocus(Qt::OtherFocusReason);
    });
    return desktop;
}

QWidget *SellerPageContent::buildHome(const SellerLayout &layout) {
    auto *home = new QWidget(this);
    home->setObjectName(QStringLiteral("seller_home"));
    auto *column = new QVBoxLayout(home);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    appBar_ = new ShopAppBar([this] { LanguageSwitcherBottomSheet::show(this); }, [this] { openNotifications(); },
                             badge_, home);
    column->addWidget(appBar_);

    auto *scroll = new QScrollArea(home);
    scroll->setObjectName(QStringLiteral("seller_home_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *items = new QWidget(scroll);
    items->setObjectName(QStringLiteral("seller_home_column"));
    auto *itemsLayout = new QVBoxLayout(items);
    const int pad = layout.contentPadding;
    itemsLayout->setContentsMargins(pad, pad, pad, pad);
    itemsLayout->setSpacing(pad);
    scroll->setWidget(items);
    column->addWidget(scroll, 1);
    homeScroll_ = scroll;
    homeColumn_ = items;

    QPointer<QWidget> context = items;
    SellerHomeHooks hooks;
    hooks.openPos = [context] { detached(handlePosNavigation(context), "[SellerPage]"); };
    hooks.selectedPeriod = [this] { return selectedPeriod_; };
    hooks.setSelectedPeriod = [this](int period) { selectedPeriod_ = period; };
    hooks.cardAnimation = cardAnimation_;
    hooks.session = registeredSession();
    for (QWidget *item : buildSellerHomeItems(items, layout.mainColumns, layout.secondaryColumns, hooks))
        itemsLayout->addWidget(item);
    itemsLayout->addStretch();

    QPointer<ShopAppBar> bar = appBar_;
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, home, [bar](int value) {
        if (bar) bar->setScrollOffset(value);
    });
    return home;
}

void SellerPageContent::onSectionSelected(int index) {
    Navigator *navigator = contentNavigator_;
    if (!navigator || following_) return;
    const QScopedValueRollback guard(navigating_, true);
    if (index == section_index::overview) {
        navigator->popToFirst();
        return;
    }
    const auto route = routeForIndex(index);
    if (!route) return;
    navigator->popToFirst();
    navigator->pushNamed(*route);
}

void SellerPageContent::onSectionReselected(int index) {
    Navigator *navigator = contentNavigator_;
    if (!navigator) return;
    const auto route = routeForIndex(index);
    const QList<RouteSettings> history = navigator->history();
    if (!route || (history.size() >= 2 && history[1].name == *route)) {
        // The section is open: back to its own first page (the overview for 0).
        const QScopedValueRollback guard(navigating_, true);
        const int keep = route ? 2 : 1;
        while (navigator->depth() > keep && navigator->pop()) {}
        return;
    }
    // The rail marks a section that the content area does not show (after a layout change, or
    // after a page of another section took over): open it afresh.
    onSectionSelected(index);
}

void SellerPageContent::followContentArea() {
    Navigator *navigator = contentNavigator_;
    if (!navigator || navigating_ || !navigation_) return;
    // The topmost page that stands for a section decides; pages a section pushes itself do not.
    int index = section_index::overview;
    const QList<RouteSettings> history = navigator->history();
    for (auto it = history.crbegin(); it != history.crend(); ++it)
        if (const auto section = sectionForRoute(it->name)) {
            index = *section;
            break;
        }
    if (index == navigation_->state()) return;
    const QScopedValueRollback guard(following_, true);
    navigation_->emit(index);
}

void SellerPageContent::followApplicationNavigator() {
    // A desktop notification opens its page over the whole shell: the content area below moves to
    // that page's section, so that going back lands where the page belongs. The selling screen
    // never opens this way; it has its gate.
    Navigator *application = application_;
    if (!application || !contentNavigator_ || !navigation_) return;
    QWidget *top = application->currentPage();
    if (!top || top == this || top->isAncestorOf(this)) return;
    const auto section = sectionForRoute(application->currentSettings().name);
    if (!section || *section == section_index::overview || *section == section_index::pos ||
        *section == navigation_->state())
        return;
    navigation_->emit(*section);
}

void SellerPageContent::shortcut(int index) {
    // A shortcut works only for a section the rail shows; POS passes the shift gate like the rail.
    if (!rail_ || !navigation_ || !rail_->showsItem(index)) return;
    if (index == section_index::pos) {
        detached(handlePosNavigation(QPointer<QWidget>(rail_.data())), "[SellerPage]");
        return;
    }
    navigation_->select(index);
}

void SellerPageContent::openNotifications() {
    // A full page on the application's navigator, with the shell's own badge holder.
    Navigator *navigator = applicationNavigatorOf(this);
    if (!navigator) return;
    navigator->push(PageRoute{RouteSettings{QStringLiteral("/notifications"), {}}, [badge = badge_](QWidget *parent) {
                                  return new notification::NotificationPage(parent, badge);
                              }});
}

} // namespace seller

#include "moc_seller_page.cpp"
