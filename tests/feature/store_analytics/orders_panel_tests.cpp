#include "core/di/service_locator.h"
#include "core/errors/app_exception.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/routing/navigator.h"
#include "core/services/auth_service.h"
#include "core/services/notification_pages.h"
#include "core/widgets/overlay_host.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/order/data/repositories/order_repository_impl.h"
#include "feature/order/order_notification_pages.h"
#include "feature/store_analytics/data/store_analytics_repository_impl.h"
#include "feature/store_analytics/data/store_analytics_ttl_cache.h"
#include "feature/store_analytics/presentation/pages/orders_panel.h"
#include "feature/store_analytics/presentation/pages/overview_sections.h"
#include "feature/store_analytics/presentation/pages/pending_actions_panel.h"
#include "feature/store_analytics/presentation/pages/stock_level_panel.h"
#include "feature/store_analytics/presentation/pages/store_overview_page.h"
#include "feature/store_analytics/presentation/pages/summary_panel.h"
#include "feature/store_analytics/presentation/store_orders_cubit.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"
#include "support/zero_analytics_repository.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace orders_panel_tests {

using namespace store_analytics;
using namespace store_analytics::overview_detail;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

// The bar segments and the status chips draw on the same colours: kBlue is expected for shipped
// orders in the bar and for an approved order's chip.
const QColor kDeepOrange(0xE6, 0x51, 0x00), kBlue(0x15, 0x65, 0xC0), kPurple(0x6A, 0x1B, 0x9A), kGrey(0x66, 0x70, 0x85);

// Builds a row whose shown texts are known in advance: id "7" gives the title SO-7, Dara Sok gives
// the initials DS, and 1234.5 is printed as $1,234.50.
RecentOrderItem recentOrder(const char *id) {
    RecentOrderItem item;
    item.id = QString::fromLatin1(id);
    item.orderNumber = QStringLiteral("SO-") + item.id;
    item.channel = QStringLiteral("online");
    item.customerName = QStringLiteral("Dara Sok");
    item.total = 1234.5;
    item.status = QStringLiteral("pending");
    item.createdAt = QDateTime(QDate(2026, 6, 7), QTime(14, 5));
    return item;
}

// Builds the loaded state by hand, so a panel can be tested without a cubit or a repository.
// Fields not set here, such as the pending orders, keep their defaults.
StoreOrdersLoaded loadedWith(OrderStatusStats stats, QList<RecentOrderItem> recent = {}) {
    StoreOrdersLoaded state;
    state.period = QStringLiteral("today");
    state.stats = stats;
    state.recentOrders = std::move(recent);
    return state;
}

using ShippedEnglish = testing_support::ShippedEnglishTest;

using OrderStatusCardTest = ShippedEnglish;

// The five counts stand in the order of the badges, so {3, 0, 1, 0, 0} means three pending and one
// shipped order, four in total.
TEST_F(OrderStatusCardTest, BarSegmentsFollowTheNonZeroCountsAndEveryEntryKeepsItsBadge) {
    struct Case {
        const char *name;
        OrderStatusStats stats;
        QString total;
        // Pairs a colour with the raw order count, not a percentage. A status with count 0 has no
        // entry here, although its badge stays.
        QList<QPair<QColor, int>> segments;
        QStringList badges;
    };
    const Case cases[] = {
        {"all zero: no bar", {0, 0, 0, 0, 0}, QStringLiteral("Total: 0"), {},
         {QStringLiteral("Pending 0"), QStringLiteral("Confirmed 0"), QStringLiteral("Shipped 0"),
          QStringLiteral("Delivered 0"), QStringLiteral("Cancelled 0")}},
        // Three quarters deep orange, one quarter blue.
        {"3, 0, 1, 0, 0", {3, 0, 1, 0, 0}, QStringLiteral("Total: 4"), {{kDeepOrange, 3}, {kBlue, 1}},
         {QStringLiteral("Pending 3"), QStringLiteral("Confirmed 0"), QStringLiteral("Shipped 1"),
          QStringLiteral("Delivered 0"), QStringLiteral("Cancelled 0")}},
        {"delivered and cancelled", {0, 0, 0, 7, 2}, QStringLiteral("Total: 9"),
         {{QColor(0x2E, 0x7D, 0x32), 7}, {QColor(0xC6, 0x28, 0x28), 2}},
         {QStringLiteral("Pending 0"), QStringLiteral("Confirmed 0"), QStringLiteral("Shipped 0"),
          QStringLiteral("Delivered 7"), QStringLiteral("Cancelled 2")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OrdersPanel panel(loadedWith(c.stats));
        EXPECT_EQ(panel.totalText(), c.total);
        EXPECT_EQ(panel.barSegments(), c.segments);
        EXPECT_EQ(panel.badgeTexts(), c.badges);
        // Counts the label widgets themselves, since badgeTexts() alone would not prove that a
        // badge for a zero count is really on the panel.
        EXPECT_EQ(panel.findChildren<QLabel *>(QStringLiteral("orderStatusBadge")).size(), 5);
    }
}

// The first letter goes to upper case and the rest to lower case; an underscore stays, so
// PARTIALLY_SHIPPED reads Partially_shipped. Colours are matched whatever the case, and an empty
// status gives an empty text and grey instead of failing.
TEST(RecentOrderStatusTest, ChipCapitalisesTheStatusAndColoursItByItsLowerCase) {
    struct Case {
        const char *status;
        const char *text;
        QColor colour;
    };
    const Case cases[] = {
        {"PARTIALLY_SHIPPED", "Partially_shipped", kGrey}, {"POSTED", "Posted", kPurple},
        {"Draft", "Draft", kDeepOrange},                   {"APPROVED", "Approved", kBlue},
        {"delivered", "Delivered", QColor(0x2E, 0x7D, 0x32)}, {"", "", kGrey},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(capitalizeStatus(QString::fromLatin1(c.status)), QString::fromLatin1(c.text));
        EXPECT_EQ(recentOrderStatusColors(QString::fromLatin1(c.status)).main, c.colour);
    }
}

using RecentOrderTextsTest = ShippedEnglish;

// The three texts fall back differently. The displayed name goes from name to phone to "Guest #"
// with six characters of the id, then to plain "Guest". Initials go from the name to the e-mail,
// then to "?". The subtitle adds the phone or else the e-mail, then the payment status, to the
// date.
TEST_F(RecentOrderTextsTest, CustomerNameInitialsAndSubtitleFallBackInTheirOwnOrder) {
    struct Case {
        const char *name;
        const char *customerName, *phone, *email, *customerId, *payment;
        QString display, initials, subtitle;
    };
    const QString date = QStringLiteral("Jun 7, 14:05");
    // Initials join the first letters of the first and last words, so "sok  dara chan" gives SD. A
    // single word gives its first two letters, VA for Vanna, and a single letter stands alone.
    // Outer blanks are trimmed from the phone and the payment status, while the double space
    // inside a name is kept for display.
    const Case cases[] = {
        // A blank name: the phone names the customer and is not repeated; initials come from the e-mail.
        {"blank name", "   ", " 012 345 678 ", "sokha@example.com", "", "paid", QStringLiteral("012 345 678"),
         QStringLiteral("SO"), date + QStringLiteral(" \u2022 paid")},
        {"three words", "sok  dara chan", "012", "", "", "", QStringLiteral("sok  dara chan"), QStringLiteral("SD"),
         date + QStringLiteral(" \u2022 012")},
        {"name with e-mail only", "Vanna", "", "v@example.com", "", " pending ", QStringLiteral("Vanna"),
         QStringLiteral("VA"), date + QStringLiteral(" \u2022 v@example.com \u2022 pending")},
        {"nothing but a long id", "", "", "", "66f1a2b3c4d5e6f708192a3b", "", QStringLiteral("Guest #66f1a2"),
         QStringLiteral("?"), date},
        {"nothing at all", "", "", "", "", "", QStringLiteral("Guest"), QStringLiteral("?"), date},
        {"one letter", "x", "", "", "", "", QStringLiteral("x"), QStringLiteral("X"), date},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh item per case keeps a phone or e-mail from an earlier case out of the next one's
        // fallbacks.
        RecentOrderItem item;
        item.customerName = QString::fromUtf8(c.customerName);
        item.customerPhone = QString::fromUtf8(c.phone);
        item.customerEmail = QString::fromUtf8(c.email);
        item.customerId = QString::fromUtf8(c.customerId);
        item.paymentStatus = QString::fromUtf8(c.payment);
        EXPECT_EQ(recentOrderCustomerDisplayName(item), c.display);
        EXPECT_EQ(recentOrderCustomerInitials(item), c.initials);
        EXPECT_EQ(recentOrderSubtitle(item, date), c.subtitle);
    }
    // The subtitle receives its date as finished text, so the format is checked separately here:
    // no leading zero for the day, and a 24-hour clock.
    EXPECT_EQ(recentOrderDateText(QDateTime(QDate(2026, 6, 7), QTime(14, 5))), date);
}

// One item is changed step by step. Without an order number the title is "#" and the first eight
// characters of the id, or the whole id when it is shorter; an order number wins as soon as it is
// set.
TEST_F(RecentOrderTextsTest, TitleFallsBackToTheShortIdAndOnlyOnlineOrPosGetABadge) {
    RecentOrderItem item;
    item.id = QStringLiteral("66f1a2b3c4d5e6f7");
    EXPECT_EQ(recentOrderTitle(item), QStringLiteral("#66f1a2b3"));
    item.id = QStringLiteral("abc");
    EXPECT_EQ(recentOrderTitle(item), QStringLiteral("#abc"));
    item.orderNumber = QStringLiteral("SO-0042");
    EXPECT_EQ(recentOrderTitle(item), QStringLiteral("SO-0042"));

    // The channel is matched whatever its case. An unknown or empty channel gives no value at all
    // rather than an empty label, which lets the row leave the badge out.
    EXPECT_EQ(recentOrderChannelLabel(QStringLiteral("POS")), i18n(QStringLiteral("seller.overview.query_type.pos")));
    EXPECT_EQ(recentOrderChannelLabel(QStringLiteral("Online")), i18n(QStringLiteral("seller.overview.query_type.online")));
    EXPECT_EQ(recentOrderChannelLabel(QStringLiteral("kiosk")), std::nullopt);
    EXPECT_EQ(recentOrderChannelLabel(QString()), std::nullopt);
}

// Fifteen orders go in and the first ten come out in the order given, so the last row is SO-9.
TEST_F(RecentOrderTextsTest, TheListShowsTenRowsAtMostAndAnEmptyListSaysSo) {
    QList<RecentOrderItem> fifteen;
    for (int i = 0; i < 15; ++i) fifteen << recentOrder(QByteArray::number(i).constData());
    // This row departs from the others: its channel has no label, which is why ten rows carry nine
    // channel badges below.
    fifteen[0].channel = QStringLiteral("kiosk");
    fifteen[0].profilePicture = QStringLiteral("  ");  // blank: initials, not a picture
    OrdersPanel panel(loadedWith({}, fifteen));
    const auto rows = panel.rows();
    ASSERT_EQ(rows.size(), 10);
    EXPECT_EQ(rows[0].title, QStringLiteral("SO-0"));
    EXPECT_EQ(rows[0].channelLabel, std::nullopt);
    EXPECT_EQ(rows[0].initials, QStringLiteral("DS"));
    EXPECT_EQ(rows[0].total, QStringLiteral("$1,234.50"));
    EXPECT_EQ(rows[0].statusText, QStringLiteral("Pending"));
    EXPECT_EQ(rows[9].title, QStringLiteral("SO-9"));
    EXPECT_EQ(rows[9].channelLabel, i18n(QStringLiteral("seller.overview.query_type.online")));
    EXPECT_EQ(panel.findChildren<QLabel *>(QStringLiteral("recentOrderChannel")).size(), 9);
    EXPECT_FALSE(panel.showsEmptyList());

    // With no recent orders the list is replaced by its own widget, which is looked up by name so
    // that the flag and the widget are both covered.
    OrdersPanel empty(loadedWith({}));
    EXPECT_TRUE(empty.showsEmptyList());
    EXPECT_TRUE(empty.rows().isEmpty());
    ASSERT_NE(empty.findChild<QWidget *>(QStringLiteral("recentOrdersEmpty")), nullptr);
}

// ---- The orders section and the pending strip on the page, over a steered repository ----------

class SteeredOrders : public testing_support::ZeroAnalyticsRepository {
public:
    // Tests change these fields while the page is open. A read hands out what the field holds at
    // that moment, so a change shows up only after another load.
    OrderStatusStats stats{3, 0, 1, 0, 0};
    QList<RecentOrderItem> recent{recentOrder("a1")};
    // Two reasons are mixed, so a count of 3 shows that the card counts the orders together and
    // not per reason.
    QList<PendingActionOrder> pending{{QStringLiteral("p1"), QStringLiteral("unconfirmed"), {}, 10},
                                      {QStringLiteral("p2"), QStringLiteral("unconfirmed"), {}, 20},
                                      {QStringLiteral("p3"), QStringLiteral("dispute_open"), {}, 30}};
    // Makes the status read fail and leaves the other two reads answering, which is how an error
    // state can still carry pending orders.
    bool failOrders = false;
    // Raised before the possible throw, so a failed read counts too.
    int orderReads = 0;

    // The co_return makes this a coroutine, so the exception is kept in the task and reaches the
    // caller when it awaits the result, as a network failure would.
    QCoro::Task<OrderStatusStats> getOrderStats(QString, SalesQueryType, bool) override {
        ++orderReads;
        if (failOrders) throw ServerException(QStringLiteral("Orders are unavailable"));
        const auto copy = stats;
        co_return copy;
    }
    QCoro::Task<QList<RecentOrderItem>> getRecentOrders(int, SalesQueryType, bool) override {
        const auto copy = recent;
        co_return copy;
    }
    QCoro::Task<QList<PendingActionOrder>> getPendingActionOrders(bool) override {
        const auto copy = pending;
        co_return copy;
    }
};

struct OrdersOnPageTest : ShippedEnglish {
    std::shared_ptr<SteeredOrders> repo = std::make_shared<SteeredOrders>();
    // Owns the page through Qt's parent link, so `page` is valid only while this window lives.
    std::unique_ptr<QWidget> window;
    StoreOverviewPage *page = nullptr;

    // Returns once the summary, stock and orders panels are there. The pending card is not waited
    // for, because a page without waiting orders has none. ASSERT_TRUE leaves only this helper and
    // needs it to return void.
    void open(int width = 1200) {
        window = std::make_unique<QWidget>();
        window->resize(width, 1000);
        page = new StoreOverviewPage(window.get(), repo);
        page->resize(width, 1000);
        window->show();
        ASSERT_TRUE(waitUntil([&] { return page->summaryPanel() && stockBox() && ordersPanel(); }));
        settle();
    }
    // Several passes, because handling one layout event can post another. Sizes and positions are
    // compared after this.
    void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // A replaced face lingers hidden until deferred deletes run: only the shown one counts.
    OrdersPanel *ordersPanel() const {
        // Visibility is asked relative to the window, so a panel inside a hidden parent is skipped
        // too. Null means that the section shows something else, such as its error card.
        for (auto *panel : window->findChildren<OrdersPanel *>())
            if (panel->isVisibleTo(window.get())) return panel;
        return nullptr;
    }
    // Needs the pending panel to exist, so call it after open(). The result is null while the
    // strip shows no card.
    PendingActionsCard *card() const { return window->findChild<PendingActionsPanel *>()->card(); }
    // Two parents above the panel is the box that begins with the section's title, the edge that
    // gapBelowSummary() measures to. Null until the panel is built, which open() relies on while
    // it waits.
    QWidget *stockBox() const {
        auto *panel = window->findChild<StockLevelPanel *>();
        return panel ? panel->parentWidget()->parentWidget() : nullptr;
    }
    // From the bottom of the summary panel to the top of the stock section's title.
    int gapBelowSummary() const {
        // Both positions are mapped into one common ancestor, since y() alone is relative to each
        // widget's own parent. A summary from 0 to 200 and a stock box at 216 give a gap of 16.
        QWidget *summary = page->summaryPanel()->parentWidget();
        auto *sections = summary->parentWidget();
        return stockBox()->mapTo(sections, QPoint()).y() - (summary->mapTo(sections, QPoint()).y() + summary->height());
    }
};

TEST_F(OrdersOnPageTest, PendingCardCountsEveryWaitingOrderAndLeavesNoGapWhenNoneWait) {
    open();
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(card()->count(), 3);
    EXPECT_EQ(card()->subtitleText(),
              i18n(QStringLiteral("seller.overview.pending_action_subtitle"), {{QStringLiteral("count"), 3}}));
    EXPECT_TRUE(card()->isVisibleTo(window.get()));
    // Summary, 16, the card, 16, the stock section.
    EXPECT_EQ(gapBelowSummary(), 16 + card()->height() + 16);
    // The stock card keeps its own height in a column that is taller than it.
    auto *stock = window->findChild<StockLevelPanel *>();
    EXPECT_EQ(stock->height(), stock->sizeHint().height());

    // Clearing the list does not touch the open page; the change of period starts the load that
    // reads it again.
    repo->pending.clear();
    page->changePeriod(QStringLiteral("7d"));
    // The period is compared as well, because the state for "today" is also a loaded one and would
    // end the wait before the new answer.
    ASSERT_TRUE(waitUntil([&] {
        const auto *loaded = std::get_if<StoreOrdersLoaded>(&page->ordersHolder()->state());
        return loaded && loaded->period == QStringLiteral("7d");
    }));
    settle();
    EXPECT_EQ(card(), nullptr);
    // The strip takes its own spacing with it: one gap of 16 remains, not the two that surround a
    // card.
    EXPECT_EQ(gapBelowSummary(), 16);
}

TEST_F(OrdersOnPageTest, ASilentRefreshKeepsTheCardWhileAPageLoadHidesItUntilTheAnswer) {
    open();
    // A QPointer becomes null when its object is deleted, so a rebuilt card cannot pass as the old
    // one even if it got the same address.
    QPointer<PendingActionsCard> shown = card();
    ASSERT_TRUE(shown);
    repo->pending.removeLast();
    // Refreshes through the cubit and not through the page, which is the path that keeps the card
    // on screen.
    await(page->ordersHolder()->refresh(QStringLiteral("today")));
    settle();
    EXPECT_EQ(card(), shown.data());  // the same card, its figure replaced
    EXPECT_EQ(card()->count(), 2);

    // A load the page starts goes through loading: the card hides though the state keeps the data.
    bool hiddenWhileLoading = false;
    QObject watcher;  // goes before the flag it writes
    page->ordersHolder()->listen(&watcher, [&](const auto &, const StoreOrdersState &now) {
        // Sampled inside the notification, because the loading state is over by the time the wait
        // below ends.
        if (std::holds_alternative<StoreOrdersLoading>(now)) hiddenWhileLoading = card() == nullptr;
    });
    page->refreshAll();
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<StoreOrdersLoaded>(page->ordersHolder()->state()); }));
    // Also proves that loading took place; the wait by itself would accept the loaded state from
    // before the refresh.
    EXPECT_TRUE(hiddenWhileLoading);
    settle();
    ASSERT_NE(card(), nullptr);
}

TEST_F(OrdersOnPageTest, AFailedLoadShowsTheErrorCardHidesThePendingCardAndRetryBringsBothBack) {
    open();
    repo->failOrders = true;
    // Starts the failing load and also picks a query type that the retry has to keep.
    page->changeQueryType(SalesQueryType::online);
    SectionError *error = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // An error card counts only once the orders panel is no longer shown, so the wait cannot
        // end while the old content is still visible.
        error = ordersPanel() ? nullptr : window->findChild<SectionError *>(QStringLiteral("sectionError"));
        return error != nullptr;
    }));
    settle();
    EXPECT_EQ(error->message(), QStringLiteral("Orders are unavailable"));
    EXPECT_EQ(card(), nullptr);  // although the error state still carries the pending orders
    testing_support::saveScreenshot(error->parentWidget()->parentWidget(), QStringLiteral("overview_orders_error.png"));

    repo->failOrders = false;
    // Taken after the failed load, whose read is already counted, so the retry must add exactly
    // one.
    const int reads = repo->orderReads;
    error->retry();
    ASSERT_TRUE(waitUntil([&] { return ordersPanel() != nullptr && card() != nullptr; }));
    EXPECT_EQ(repo->orderReads, reads + 1);
    EXPECT_EQ(page->ordersHolder()->queryType(), SalesQueryType::online);
}

// ---- Against the stand-in: the card's button opens the order list ----------------------------

struct PendingCardStandinTest : ShippedEnglish {
    // Declared first and therefore destroyed last: the client and the widgets that talk to the
    // server are gone before it stops.
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::unique_ptr<OverlayHost> host;

    void SetUp() override {
        ShippedEnglish::SetUp();
        sl.reset();
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        auth::AuthRepositoryImpl authRepo(api);
        // The inner await fetches the login result and the outer one stores it in the session. The
        // client shares that session, so its later requests are made as this seller.
        await(session->setAuth(await(authRepo.login({demo::seller().identifier, demo::seller().password, demo::storePhnomPenhId()}))));
        // The order list as the orders feature builds it for the inbox.
        sl.registerSingleton<order::OrderRepository>(std::make_shared<order::OrderRepositoryImpl>(api));
        // Filled with the order pages first and registered afterwards, so code that resolves
        // NotificationPages finds the order list in it.
        auto pages = std::make_shared<NotificationPages>();
        order::registerOrderNotificationPages(*pages);
        sl.registerSingleton<NotificationPages>(pages);
    }
    // Undoes SetUp in reverse. The widgets go while the services they may use are still
    // registered, and pending events run before the locator is emptied.
    void TearDown() override {
        host.reset();
        QCoreApplication::processEvents();
        sl.reset();
        ShippedEnglish::TearDown();
    }
};

TEST_F(PendingCardStandinTest, ViewAllPushesTheOrderListAndBackReturnsToTheOverviewAsItWas) {
    auto *navigator = new Navigator;
    host = std::make_unique<OverlayHost>(navigator);
    host->resize(1440, 900);
    host->show();
    auto repository = std::make_shared<StoreAnalyticsRepositoryImpl>(api, std::make_shared<StoreAnalyticsTtlCache>());
    // The builder holds the repository by value, so the shared pointer stays alive for as long as
    // the route can build its page.
    navigator->push(PageRoute{{QStringLiteral("/"), {}}, [repository](QWidget *parent) {
                                  return new StoreOverviewPage(parent, repository);
                              }});
    auto *overview = qobject_cast<StoreOverviewPage *>(navigator->currentPage());
    ASSERT_NE(overview, nullptr);
    PendingActionsCard *card = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        card = overview->findChild<PendingActionsPanel *>()->card();
        return card != nullptr;
    }));
    const auto *loaded = std::get_if<StoreOrdersLoaded>(&overview->ordersHolder()->state());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(card->count(), loaded->pendingOrders.size());
    EXPECT_GT(card->count(), 0);
    const int count = card->count();

    // click() runs its handler before it returns, so the new depth can be checked at once. The
    // list's request to the server is asynchronous and has to be waited for.
    card->viewAllButton()->click();
    ASSERT_EQ(navigator->depth(), 2);
    EXPECT_EQ(navigator->currentSettings().name, QStringLiteral("OrderListPage"));
    EXPECT_EQ(navigator->currentPage()->objectName(), QStringLiteral("OrderListPage"));
    ASSERT_TRUE(waitUntil([&] { return standin.requestCount(QStringLiteral("sale-orders")) > 0; }));

    ASSERT_TRUE(navigator->goBack());
    EXPECT_EQ(navigator->depth(), 1);
    // Compares pointers: going back must reveal the same page object, not a newly built overview.
    EXPECT_EQ(navigator->currentPage(), overview);
    QCoreApplication::processEvents();
    // Looked up again instead of reusing `card`, which a reload in the meantime could have
    // replaced.
    auto *again = overview->findChild<PendingActionsPanel *>()->card();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->count(), count);
    EXPECT_TRUE(again->isVisibleTo(host.get()));
}

} // namespace orders_panel_tests
