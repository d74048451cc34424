#include "feature/inventory/data/inventory_repository_impl.h"
#include "feature/product/data/product_repository_impl.h"
#include "feature/warehouse/data/repositories/warehouse_repository_impl.h"
#include "support/shipped_texts.h"
#include "core/di/service_locator.h"
#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/routing/navigator.h"
#include "core/services/notification_pages.h"
#include "core/services/auth_service.h"
#include "core/state/detached.h"
#include "core/state/state_holder.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_config.h"
#include "core/widgets/app_message.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "core/services/auth_response.h"
#include "feature/auth/data/auth_json.h"
#include "feature/inventory/inventory_notification_pages.h"
#include "feature/inventory/presentation/stock_in_page.h"
#include "feature/notification/data/notification_json.h"
#include "feature/notification/data/notification_repository_impl.h"
#include "feature/notification/presentation/notification_badge_cubit.h"
#include "feature/notification/presentation/notification_page.h"
#include "feature/notification/presentation/widgets/notification_list_states.h"
#include "feature/notification/presentation/widgets/notification_tabs_row.h"
#include "feature/notification/presentation/widgets/notification_tile.h"
#include "feature/order/data/repositories/order_repository_impl.h"
#include "feature/order/order_notification_pages.h"
#include "feature/order/presentation/order_list_page.h"
#include "feature/pos/pos_notification_pages.h"
#include "feature/pos/presentation/history/pos_sale_detail_page.h"
#include "feature/seller/presentation/seller_nav_rail.h"
#include "feature/seller/presentation/shop_app_bar.h"
#include "feature/seller/seller_fixture.h"
#include "server/standin_http.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace notification;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

namespace {

// ---- A repository the tests steer -----------------------------------------------------------

// Passes through to the stand-in unless told otherwise: list calls can be held until released,
// the next list calls or the read marks can fail, and a canned inbox can stand in for the server.
class InboxRepository final : public NotificationRepository {
public:
    struct ListCall {
        int page;
        std::optional<bool> isRead;
    };

    explicit InboxRepository(std::shared_ptr<NotificationRepository> real) : real_(std::move(real)) {}

    std::optional<QList<NotificationItem>> canned;
    bool holdLists = false;
    int failNextLists = 0;
    bool failMarks = false;
    QList<ListCall> listCalls;
    QStringList marked;
    int markAllCalls = 0;

    QCoro::Task<data::NotificationListResult> list(int page, int limit, std::optional<bool> isRead) override {
        listCalls.append({page, isRead});
        if (holdLists) {
            auto gate = std::make_shared<StateHolder>();
            gates_.push_back(gate);
            co_await qCoro(gate.get(), &StateHolder::changed);
        }
        if (failNextLists > 0) {
            --failNextLists;
            throw NetworkException();
        }
        if (canned) co_return cannedPage(page, limit, isRead);
        auto call = real_->list(page, limit, isRead);
        co_return co_await std::move(call);
    }
    QCoro::Task<UnreadCount> getUnreadCount() override {
        if (canned) {
            UnreadCount count;
            for (const auto &item : *canned) count.total += item.read ? 0 : 1;
            co_return count;
        }
        auto call = real_->getUnreadCount();
        co_return co_await std::move(call);
    }
    QCoro::Task<> markAsRead(QString id) override {
        marked.append(id);
        if (failMarks) throw ServerException(QStringLiteral("read mark refused"));
        if (canned) co_return;
        auto call = real_->markAsRead(id);
        co_await std::move(call);
    }
    QCoro::Task<> markAllAsRead() override {
        ++markAllCalls;
        if (failMarks) throw ServerException(QStringLiteral("read-all refused"));
        if (canned) co_return;
        auto call = real_->markAllAsRead();
        co_await std::move(call);
    }

    // Lets every held list call go on.
    void release() {
        holdLists = false;
        auto gates = std::move(gates_);
        gates_.clear();
        for (auto &gate : gates) Q_EMIT gate->changed();
    }
    int heldCount() const { return int(gates_.size()); }

private:
    data::NotificationListResult cannedPage(int page, int limit, std::optional<bool> isRead) const {
        QList<NotificationItem> matching;
        for (const auto &item : *canned)
            if (!isRead || item.read == *isRead) matching.append(item);
        data::NotificationListResult out;
        out.page = page;
        out.total = int(matching.size());
        out.totalPages = (out.total + limit - 1) / limit;
        out.items = matching.mid((page - 1) * limit, limit);
        for (const auto &item : *canned) out.unreadCount += item.read ? 0 : 1;
        return out;
    }

    std::shared_ptr<NotificationRepository> real_;
    std::vector<std::shared_ptr<StateHolder>> gates_;
};

NotificationItem entry(const char *id, const char *type, bool read, Json data = nullptr, const char *title = "T") {
    Json json{{"_id", id}, {"type", type}, {"title", title}, {"message", "m"}, {"read", read}};
    if (!data.is_null()) json["data"] = data;
    return notificationItemFromJson(json);
}

// ---- The page in a window, against the stand-in ---------------------------------------------

class InboxPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        sl.reset();
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        StandinHttp http(standin.baseUrl());
        const auto signedIn = ::signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId());
        await(session->setAuth(auth::authResponseFromJson(Json{{"access_token", signedIn.accessToken.toStdString()},
                                                                 {"refresh_token", signedIn.refreshToken.toStdString()},
                                                                 {"user", signedIn.user}})));
        real = std::make_shared<NotificationRepositoryImpl>(api);
        repo = std::make_shared<InboxRepository>(real);
        sl.registerSingleton<NotificationRepository>(repo);
        // The order list that an order notification opens reads the real orders.
        sl.registerSingleton<order::OrderRepository>(std::make_shared<order::OrderRepositoryImpl>(api));
        // The stock-in page a stock notification opens.
        sl.registerSingleton<inventory::InventoryRepository>(std::make_shared<inventory::InventoryRepositoryImpl>(api));
        sl.registerSingleton<product::ProductRepository>(std::make_shared<product::ProductRepositoryImpl>(api));
        sl.registerSingleton<warehouse::WarehouseRepository>(std::make_shared<warehouse::WarehouseRepositoryImpl>(api));
        // What a tapped entry opens, as the owning features build it.
        auto pages = std::make_shared<NotificationPages>();
        order::registerOrderNotificationPages(*pages);
        pos::registerPosNotificationPages(*pages);
        inventory::registerInventoryNotificationPages(*pages);
        sl.registerSingleton<NotificationPages>(pages);
        badge = std::make_shared<NotificationBadgeCubit>(repo);
        HolderScope::provide<NotificationBadgeCubit>(&host, badge);
        navigator = new Navigator;
        navigator->setRouteGenerator([](const RouteSettings &settings) {
            return PageRoute{settings, [](QWidget *parent) { return new QWidget(parent); }};
        });
        host.setContent(navigator);
        host.resize(1440, 900);
        host.show();
        navigator->pushNamed(QStringLiteral("/"));
    }

    void TearDown() override {
        repo->release();
        host.hide();
        delete navigator;
        navigator = nullptr;
        QCoreApplication::processEvents();
        badge->close();
        NotificationTile::setClockForTesting({});
        sl.reset();
    }

    NotificationPage *open() {
        page = qobject_cast<NotificationPage *>(navigator->push(PageRoute{
            RouteSettings{QStringLiteral("/notifications"), {}}, [](QWidget *parent) { return new NotificationPage(parent); }}));
        QCoreApplication::processEvents();
        return page;
    }
    NotificationPage *openLoaded() {
        open();
        EXPECT_TRUE(waitUntil([&] { return !page->cubit()->state().initialLoading; })) << "first page did not load";
        QCoreApplication::processEvents();
        return page;
    }
    NotificationView *view() const { return page->view(); }
    const NotificationListState &state() const { return page->cubit()->state(); }

    void clickTab(NotificationTab tab) {
        QTest::mouseClick(view()->tabsRow()->chip(tab), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    void waitIdle() {
        ASSERT_TRUE(waitUntil([&] {
            const auto &s = state();
            return !s.initialLoading && !s.refreshing && !s.loadingMore;
        }));
        QCoreApplication::processEvents();
    }
    ModalSheet *openDialog() {
        for (ModalSheet *sheet : host.findChildren<ModalSheet *>())
            if (!sheet->isClosing()) return sheet;
        return nullptr;
    }
    QStringList messageTexts() {
        QStringList texts;
        for (AppMessageCard *card : AppMessageOverlay::of(&host)->cards())
            if (auto *label = card->findChild<QLabel *>(QStringLiteral("AppMessageText")))
                texts.append(QTextDocumentFragment::fromHtml(label->text()).toPlainText());
        return texts;
    }
    int serverUnread() { return await(real->getUnreadCount()).total; }

    QTemporaryDir dir;
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<NotificationRepositoryImpl> real;
    std::shared_ptr<InboxRepository> repo;
    std::shared_ptr<NotificationBadgeCubit> badge;
    OverlayHost host;
    Navigator *navigator = nullptr;
    NotificationPage *page = nullptr;
};

TEST_F(InboxPageTest, FirstLoadShowsSkeletonRowsThenTheNewestPage) {
    repo->holdLists = true;
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(page->badge(), badge);  // the holder in scope
    EXPECT_EQ(view()->skeletons().size(), NotificationView::kSkeletonRows);
    EXPECT_TRUE(view()->tiles().isEmpty());
    EXPECT_FALSE(view()->markAllButton()->isVisible());
    EXPECT_TRUE(view()->backButton()->isVisible());  // the overview lies below

    repo->release();
    waitIdle();
    const auto tiles = view()->tiles();
    ASSERT_EQ(tiles.size(), 20);
    EXPECT_TRUE(view()->skeletons().isEmpty());
    EXPECT_EQ(tiles.first()->titleText(), QStringLiteral("New order #PP01-1042"));
    EXPECT_EQ(tiles.first()->objectName(), QStringLiteral("notif-") + tiles.first()->item().id);
    EXPECT_EQ(tiles.first()->timeText(), QStringLiteral("1h"));
    EXPECT_TRUE(tiles.first()->isUnread());
    EXPECT_GT(state().unreadCount, 0);
    EXPECT_TRUE(view()->markAllButton()->isVisible());
    EXPECT_EQ(view()->pageInset(), 36);
    EXPECT_EQ(repo->listCalls.size(), 1);
    EXPECT_EQ(repo->listCalls.first().page, 1);
    EXPECT_EQ(repo->listCalls.first().isRead, std::nullopt);
}

TEST_F(InboxPageTest, FirstPageFailureShowsTheErrorAndTryAgainLoads) {
    repo->failNextLists = 1;
    openLoaded();
    NotificationErrorState *error = view()->errorState();
    ASSERT_NE(error, nullptr);
    EXPECT_FALSE(error->error().isEmpty());
    EXPECT_EQ(error->error(), state().error.value_or(QString()));
    EXPECT_NE(error->findChild<QLabel *>(QStringLiteral("title")), nullptr);
    EXPECT_EQ(error->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Couldn't load notifications"));
    EXPECT_EQ(error->retryButton()->text(), QStringLiteral("Try again"));

    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    waitIdle();
    EXPECT_EQ(view()->errorState(), nullptr);
    EXPECT_EQ(view()->tiles().size(), 20);
}

TEST_F(InboxPageTest, PullDownRefreshReportsToTheFrameAndAFailureKeepsTheItems) {
    openLoaded();
    ASSERT_EQ(view()->tiles().size(), 20);
    repo->failNextLists = 1;
    view()->refresher()->refresh();
    ASSERT_TRUE(waitUntil([&] { return view()->controller()->headerPhase() == HPhase::failed; }));
    EXPECT_EQ(view()->tiles().size(), 20);  // an error with items leaves them on screen
    EXPECT_EQ(view()->errorState(), nullptr);

    ASSERT_TRUE(waitUntil([&] { return view()->refresher()->headerPhase() == HPhase::idle; }));
    view()->refresher()->refresh();
    ASSERT_TRUE(waitUntil([&] { return view()->controller()->headerPhase() == HPhase::completed; }));
    EXPECT_FALSE(state().error);
    EXPECT_EQ(view()->controller()->footerPhase(), FPhase::idle);  // more pages follow
    EXPECT_EQ(view()->tiles().size(), 20);
}

TEST_F(InboxPageTest, ScrollingToTheEndLoadsTheNextPageThroughTheFrame) {
    openLoaded();
    QScrollBar *bar = view()->list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(repo->listCalls.size(), 1);  // a full first page asks for nothing more by itself
    EXPECT_FALSE(view()->isHeaderElevated());
    bar->setValue(bar->maximum());
    EXPECT_TRUE(view()->isHeaderElevated());
    waitIdle();
    ASSERT_TRUE(waitUntil([&] { return view()->controller()->footerPhase() == FPhase::noMore; }));
    ASSERT_EQ(repo->listCalls.size(), 2);
    EXPECT_EQ(repo->listCalls.last().page, 2);
    EXPECT_EQ(view()->tiles().size(), 26);
    EXPECT_EQ(state().page, state().totalPages);
}

TEST_F(InboxPageTest, AFailedFurtherPageKeepsTheListAndTellsTheFrame) {
    openLoaded();
    repo->failNextLists = 1;
    QScrollBar *bar = view()->list()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil([&] { return view()->controller()->footerPhase() == FPhase::failed; }));
    EXPECT_EQ(view()->tiles().size(), 20);
    EXPECT_EQ(state().page, 1);
}

TEST_F(InboxPageTest, TabsLoadTheirFirstPageAndTheCurrentTabDoesNothing) {
    openLoaded();
    EXPECT_TRUE(view()->tabsRow()->chip(NotificationTab::all)->isSelectedTab());
    QStringList labels;
    for (auto *chip : view()->tabsRow()->chips()) labels.append(chip->text());
    EXPECT_EQ(labels, (QStringList{"All", "Unread", "Orders", "System"}));

    clickTab(NotificationTab::all);
    EXPECT_EQ(repo->listCalls.size(), 1);

    repo->holdLists = true;
    clickTab(NotificationTab::unread);
    EXPECT_EQ(view()->skeletons().size(), NotificationView::kSkeletonRows);
    EXPECT_TRUE(view()->tabsRow()->chip(NotificationTab::unread)->isSelectedTab());
    EXPECT_FALSE(view()->tabsRow()->chip(NotificationTab::all)->isSelectedTab());
    repo->release();
    waitIdle();
    ASSERT_FALSE(view()->tiles().isEmpty());
    for (auto *tile : view()->tiles()) EXPECT_TRUE(tile->isUnread()) << tile->titleText().toStdString();
    EXPECT_EQ(repo->listCalls.last().isRead, std::optional<bool>(false));

    clickTab(NotificationTab::order);
    waitIdle();
    ASSERT_FALSE(view()->tiles().isEmpty());
    for (auto *tile : view()->tiles()) EXPECT_EQ(tile->item().category(), NotificationCategory::order);
    EXPECT_EQ(repo->listCalls.last().isRead, std::nullopt);
}

// ---- Empty states by tab ----

struct EmptyCase {
    const char *name;
    NotificationTab tab;
    const char *title;
    const char *hint;
};

class InboxEmptyStates : public InboxPageTest, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(InboxEmptyStates, NamesTheTab) {
    // Only read entries of other categories: every tab but "all" has nothing to list.
    repo->canned = QList<NotificationItem>{};
    if (GetParam().tab != NotificationTab::all)
        repo->canned = QList<NotificationItem>{entry("p1", "promo", true)};
    openLoaded();
    if (GetParam().tab != NotificationTab::all) {
        clickTab(GetParam().tab);
        waitIdle();
    }
    NotificationEmptyState *empty = view()->emptyState();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->findChild<QLabel *>(QStringLiteral("title"))->text(), QString::fromUtf8(GetParam().title));
    EXPECT_EQ(empty->findChild<ClampedText *>(QStringLiteral("hint"))->text(), QString::fromUtf8(GetParam().hint));
    EXPECT_FALSE(view()->markAllButton()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Tabs, InboxEmptyStates,
    ::testing::Values(
        EmptyCase{"all", NotificationTab::all, "No notifications yet", "Your bell stays empty for now. Check back later."},
        EmptyCase{"unread", NotificationTab::unread, "No unread notifications",
                  "You're all caught up. New activity will appear here."},
        EmptyCase{"order", NotificationTab::order, "No order notifications",
                  "Order updates from your customers will show up here."},
        EmptyCase{"system", NotificationTab::system, "No system notifications",
                  "Account and platform announcements will show up here."}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- A tap marks read and opens the entry's target ----

struct TapCase {
    const char *name;
    const char *data;   // the entry's data, JSON; "" for none
    const char *opens;  // the page's object name; "" for nothing
    const char *saleId;
    std::optional<QString> receipt;
    std::optional<QString> productId;
};

class InboxTaps : public InboxPageTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(InboxTaps, MarkReadLowersTheBadgeAndOpensTheTarget) {
    const auto &c = GetParam();
    repo->canned = QList<NotificationItem>{
        entry("n1", "new_order_seller", false, *c.data ? Json::parse(c.data) : Json(nullptr)),
        entry("n2", "system", false)};
    openLoaded();
    await(badge->refresh());
    ASSERT_EQ(badge->state().total, 2);
    const int depth = navigator->depth();

    NotificationTile *tile = view()->tiles().first();
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(100, tile->height() / 2));
    QCoreApplication::processEvents();
    EXPECT_EQ(repo->marked, QStringList{QStringLiteral("n1")});
    EXPECT_EQ(badge->state().total, 1);
    EXPECT_EQ(badge->state().order, 0);
    EXPECT_FALSE(state().items.first().read == false);

    if (!*c.opens) {
        EXPECT_EQ(navigator->depth(), depth);
        return;
    }
    ASSERT_EQ(navigator->depth(), depth + 1);
    QWidget *opened = navigator->currentPage();
    EXPECT_EQ(opened->objectName(), QString::fromLatin1(c.opens));
    if (auto *sale = qobject_cast<pos::PosSaleDetailPage *>(opened)) {
        EXPECT_EQ(sale->saleId(), QString::fromLatin1(c.saleId));
        EXPECT_EQ(sale->receiptNumber(), c.receipt);
    }
    if (auto *stock = qobject_cast<inventory::StockInPage *>(opened)) {
        EXPECT_EQ(stock->productId(), c.productId);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, InboxTaps,
    ::testing::Values(
        TapCase{"orderDetailOpensTheOrderList", R"({"screen":"order_detail","order_id":"o1"})", "OrderListPage", "", {}, {}},
        TapCase{"ordersOpensTheOrderList", R"({"screen":"orders"})", "OrderListPage", "", {}, {}},
        TapCase{"posSaleWithReceipt", R"({"screen":"pos_sale_detail","sale_id":"s1","receipt_number":"R-9"})",
                "PosSaleDetailPage", "s1", QStringLiteral("R-9"), {}},
        TapCase{"posSaleNumericIdAsText", R"({"screen":"pos_sale_detail","sale_id":42})", "PosSaleDetailPage", "42",
                std::nullopt, {}},
        TapCase{"posSaleWithoutSaleIdOpensNothing", R"({"screen":"pos_sale_detail"})", "", "", {}, {}},
        TapCase{"stockInWithProduct", R"({"screen":"stock_in","product_id":"p7"})", "StockInPage", "", {},
                QStringLiteral("p7")},
        TapCase{"stockInWithoutProduct", R"({"screen":"stock_in"})", "StockInPage", "", {}, std::nullopt},
        TapCase{"otherScreenOpensNothing", R"({"screen":"wallet"})", "", "", {}, {}},
        TapCase{"noDataOpensNothing", "", "", "", {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Swipe and mark all ----

void swipe(QWidget *tile, int dx, int dy = 0) {
    const QPoint start(tile->width() - 20, tile->height() / 2);
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, tile->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(tile, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (int step = 1; step <= 10; ++step)
        send(QEvent::MouseMove, start + QPoint(dx * step / 10, dy * step / 10), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + QPoint(dx, dy), Qt::NoButton);
    QCoreApplication::processEvents();
}

TEST_F(InboxPageTest, SwipingMarksOnlyUnreadEntriesAndKeepsThem) {
    openLoaded();
    const int before = serverUnread();
    QList<NotificationTile *> tiles = view()->tiles();
    NotificationTile *unread = nullptr, *read = nullptr;
    for (auto *tile : tiles) {
        if (!unread && tile->isUnread()) unread = tile;
        if (!read && !tile->isUnread()) read = tile;
    }
    ASSERT_TRUE(unread && read);

    swipe(read, -int(read->width() * 0.8));
    EXPECT_TRUE(repo->marked.isEmpty());
    EXPECT_EQ(read->swipeOffset(), 0);

    // Too short a swipe, and a mostly vertical drag, change nothing.
    swipe(unread, -int(unread->width() * 0.2));
    swipe(unread, -30, 120);
    EXPECT_TRUE(repo->marked.isEmpty());

    const QString id = unread->item().id;
    swipe(unread, -int(unread->width() * 0.8));
    ASSERT_EQ(repo->marked, QStringList{id});
    ASSERT_TRUE(waitUntil([&] { return serverUnread() == before - 1; }));
    // The entry's tile turns read once the page has the server's answer; a reload that the new
    // count brings may have rebuilt the tiles meanwhile, so look the tile up by its entry.
    auto tileOf = [&](const QString &entry) -> NotificationTile * {
        for (auto *tile : view()->tiles())
            if (tile->item().id == entry) return tile;
        return nullptr;
    };
    EXPECT_TRUE(waitUntil([&] { auto *tile = tileOf(id); return tile && !tile->isUnread(); }));
    EXPECT_EQ(view()->tiles().size(), 20);      // never removed
    ASSERT_TRUE(tileOf(id));
    EXPECT_EQ(view()->tiles().indexOf(tileOf(id)), tiles.indexOf(unread));  // in its place
    EXPECT_EQ(navigator->depth(), 2);           // a swipe is no tap
}

// A reload sent before a read mark reached the server answers with the entry still unread; the
// mark holds over that answer, and once confirmed, later answers are the server's word again.
struct OvertakenCase {
    const char *name;
    bool markAll;
    bool markFails;
    QStringList readAfter;  // of n1, n2
    int unreadAfter;
};

class InboxOvertakenReload : public ::testing::TestWithParam<OvertakenCase> {};

TEST_P(InboxOvertakenReload, KeepsTheMarkOverAnOlderAnswer) {
    const OvertakenCase &c = GetParam();
    auto repo = std::make_shared<InboxRepository>(nullptr);
    // The canned server never applies marks: every answer shows what it had before them.
    repo->canned = QList<NotificationItem>{entry("n1", "order", false), entry("n2", "system", false),
                                           entry("n3", "system", true)};
    auto list = std::make_shared<NotificationListCubit>(repo);
    await(list->load());
    ASSERT_EQ(list->state().unreadCount, 2);

    repo->holdLists = true;
    auto reload = list->load(true);
    ASSERT_EQ(repo->heldCount(), 1);
    repo->failMarks = c.markFails;
    if (c.markAll)
        await(list->markAllAsRead());
    else
        await(list->markAsRead(list->state().items.first()));
    repo->release();
    await(std::move(reload));

    QStringList read;
    for (const auto &item : list->state().items)
        if (item.read && item.id != QStringLiteral("n3")) read.append(item.id);
    EXPECT_EQ(read, c.readAfter);
    EXPECT_EQ(list->state().unreadCount, c.unreadAfter);

    // A list asked for after the mark was confirmed is taken as the server sends it.
    await(list->load(true));
    EXPECT_EQ(list->state().unreadCount, 2);
    EXPECT_FALSE(list->state().items.first().read);
}

INSTANTIATE_TEST_SUITE_P(
    Marks, InboxOvertakenReload,
    ::testing::Values(OvertakenCase{"one", false, false, {QStringLiteral("n1")}, 1},
                      OvertakenCase{"all", true, false, {QStringLiteral("n1"), QStringLiteral("n2")}, 0},
                      OvertakenCase{"refused", false, true, {}, 2}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(InboxPageTest, MarkAllAsksFirstThenMarksEverythingAndSaysSo) {
    openLoaded();
    await(badge->refresh());
    ASSERT_GT(badge->state().total, 0);
    QToolButton *button = view()->markAllButton();
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Mark all read"));

    QTest::mouseClick(button, Qt::LeftButton);
    ModalSheet *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Mark all as read?"));
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("message"))->text(),
              QStringLiteral("This will clear the unread badge for every notification."));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("mark_all_cancel")), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(repo->markAllCalls, 0);
    EXPECT_TRUE(button->isVisible());

    QTest::mouseClick(button, Qt::LeftButton);
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("mark_all_confirm")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return messageTexts().contains(QStringLiteral("All notifications marked as read")); }));
    EXPECT_EQ(repo->markAllCalls, 1);
    EXPECT_EQ(serverUnread(), 0);
    EXPECT_EQ(badge->state(), UnreadCount{});
    EXPECT_FALSE(button->isVisible());
    for (auto *tile : view()->tiles()) EXPECT_FALSE(tile->isUnread());
}

TEST_F(InboxPageTest, AFailedMarkAllShowsNoSuccessAndChangesNothing) {
    openLoaded();
    repo->failMarks = true;
    detached(view()->confirmMarkAllRead(), "[test]");
    ModalSheet *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->closeWith(true);
    ASSERT_TRUE(waitUntil([&] { return state().error.has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(messageTexts().isEmpty());
    EXPECT_GT(state().unreadCount, 0);
    EXPECT_TRUE(view()->markAllButton()->isVisible());
    EXPECT_EQ(view()->tiles().size(), 20);
}

TEST_F(InboxPageTest, AnErrorLeftFromAFailedRefreshDoesNotHideTheMarkAllSuccess) {
    openLoaded();
    repo->failNextLists = 1;
    view()->refresher()->refresh();
    ASSERT_TRUE(waitUntil([&] { return view()->controller()->headerPhase() == HPhase::failed; }));
    ASSERT_TRUE(state().error.has_value());
    detached(view()->confirmMarkAllRead(), "[test]");
    ModalSheet *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->closeWith(true);
    ASSERT_TRUE(waitUntil([&] { return messageTexts().contains(QStringLiteral("All notifications marked as read")); }));
    EXPECT_EQ(serverUnread(), 0);
}

TEST_F(InboxPageTest, TheMarkAllButtonFollowsTheUnreadCount) {
    repo->canned = QList<NotificationItem>{entry("r1", "system", true), entry("r2", "promo", true)};
    openLoaded();
    EXPECT_EQ(state().unreadCount, 0);
    EXPECT_FALSE(view()->markAllButton()->isVisible());
    repo->canned->append(entry("u1", "system", false));
    view()->refresher()->refresh();
    ASSERT_TRUE(waitUntil([&] { return state().unreadCount == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(view()->markAllButton()->isVisible());
}

TEST_F(InboxPageTest, TheListHolderClosesWithThePageAndTheBadgeHolderStays) {
    openLoaded();
    auto cubit = page->cubit();
    navigator->pop();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(cubit->isClosed());
    EXPECT_FALSE(badge->isClosed());
}

// ---- Relative times, the tile and the page inset ----

struct AgoCase {
    const char *name;
    qint64 secondsAgo;  // negative: in the future
    const char *text;
};

class RelativeTime : public ::testing::TestWithParam<AgoCase> {};

TEST_P(RelativeTime, TruncatesToWholeUnits) {
    const QDateTime now(QDate(2026, 6, 1), QTime(12, 0));
    EXPECT_EQ(timeAgo(now.addSecs(-GetParam().secondsAgo), now), QString::fromUtf8(GetParam().text));
}

constexpr qint64 kMinute = 60, kHour = 3600, kDay = 86400;

INSTANTIATE_TEST_SUITE_P(
    Cases, RelativeTime,
    ::testing::Values(AgoCase{"thirtySeconds", 30, "just now"}, AgoCase{"future", -kHour, "just now"},
                      AgoCase{"oneMinute", kMinute, "1m"}, AgoCase{"almostAnHour", kHour - 1, "59m"},
                      AgoCase{"ninetyMinutes", 90 * kMinute, "1h"}, AgoCase{"almostADay", kDay - 1, "23h"},
                      AgoCase{"oneDay", kDay, "1d"}, AgoCase{"twentyNineDays", 29 * kDay, "29d"},
                      AgoCase{"thirtyDays", 30 * kDay, "1mo"}, AgoCase{"fortyFiveDays", 45 * kDay, "1mo"},
                      AgoCase{"364Days", 364 * kDay, "12mo"}, AgoCase{"365Days", 365 * kDay, "1y"},
                      AgoCase{"400Days", 400 * kDay, "1y"}, AgoCase{"800Days", 800 * kDay, "2y"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RelativeTimeNone, NoCreationTimeGivesAnEmptyText) { EXPECT_EQ(timeAgo(std::nullopt, QDateTime::currentDateTime()), QString()); }

TEST(NotificationTileLook, EmptyTitleAndReadState) {
    NotificationTile tile(entry("x", "order_shipped", false, nullptr, ""), {}, {});
    EXPECT_EQ(tile.titleText(), QStringLiteral("(no title)"));
    EXPECT_EQ(tile.objectName(), QStringLiteral("notif-x"));
    EXPECT_EQ(tile.unreadBlend(), 1.0);
    // Three lines of message at most, whatever its length.
    auto item = entry("x", "order_shipped", true);
    item.message = QString(2000, QLatin1Char('w')) + QStringLiteral(" end");
    const int shortHeight = tile.heightForWidth(500);
    tile.setItem(item);
    EXPECT_FALSE(tile.isUnread());
    EXPECT_GT(tile.heightForWidth(500), shortHeight);
    item.message += item.message;
    const int clamped = tile.heightForWidth(500);
    tile.setItem(item);
    EXPECT_EQ(tile.heightForWidth(500), clamped);
}

struct InsetCase {
    const char *name;
    QSize window;
    NotificationLayout layout;
    int inset;
};

class PageInset : public ::testing::TestWithParam<InsetCase> {};

TEST_P(PageInset, FollowsTheScreenType) {
    EXPECT_EQ(notificationLayoutFor(GetParam().window), GetParam().layout);
    EXPECT_EQ(pageInsetOf(GetParam().layout), GetParam().inset);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PageInset,
    ::testing::Values(InsetCase{"mobile", {599, 900}, NotificationLayout::mobile, 12},
                      InsetCase{"tabletPortrait", {800, 1000}, NotificationLayout::tabletPortrait, 20},
                      InsetCase{"tabletLandscape", {949, 700}, NotificationLayout::tabletLandscape, 28},
                      InsetCase{"desktop", {950, 1200}, NotificationLayout::desktop, 36}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Screenshot for review ----

TEST_F(InboxPageTest, ScreenshotAtDesktopSize) {
    Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
    Localization::instance().setLanguage(QStringLiteral("en"));
    openLoaded();
    EXPECT_EQ(view()->findChild<QLabel *>(QStringLiteral("notification_title"))->text(), QStringLiteral("Notifications"));
    QCoreApplication::processEvents();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    const QImage shot = host.grab().toImage();
    EXPECT_EQ(shot.size() / shot.devicePixelRatio(), QSize(1440, 900));
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/notification_page.png")));
    Localization::instance().setTexts(QStringLiteral("en"), Json::object());
}

// At phone widths the frame's refresh chip floats over the top of the list: it must leave the
// first entry's time readable, read or unread.
TEST_F(InboxPageTest, AtPhoneWidthTheRefreshChipLeavesTheFirstEntrysTimeClear) {
    Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
    Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
    Localization::instance().setLanguage(QStringLiteral("km"));
    const QDateTime now = QDateTime::currentDateTime();
    NotificationTile::setClockForTesting([now] { return now; });
    const auto aged = [&](const char *id, bool read, int minutes) {
        NotificationItem item = entry(id, "order_completed_seller", read, nullptr,
                                      "Order #PP01-1042 was paid and is ready to be packed for delivery");
        item.createdAt = now.addSecs(-60 * minutes);
        return item;
    };
    for (const bool firstRead : {false, true}) {
        repo->canned = QList<NotificationItem>{aged("n1", firstRead, 125), aged("n2", false, 600), aged("n3", true, 3000)};
        for (const QSize size : {QSize(400, 800), QSize(500, 900)}) {
            SCOPED_TRACE(QStringLiteral("%1x%2 first %3").arg(size.width()).arg(size.height())
                             .arg(firstRead ? QStringLiteral("read") : QStringLiteral("unread")).toStdString());
            host.resize(size);
            openLoaded();
            waitIdle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            ASSERT_FALSE(view()->tiles().isEmpty());
            const NotificationTile *first = view()->tiles().first();
            const auto *refresher = view()->findChild<EasyRefresher *>(QStringLiteral("notification_refresher"));
            ASSERT_NE(refresher, nullptr);
            const QWidget *chip = refresher->refreshChip();
            ASSERT_TRUE(chip->isVisible());
            const QRectF time = first->timeRect();
            ASSERT_FALSE(time.isEmpty());
            const QRectF timeInView(QPointF(first->mapTo(view(), QPoint())) + time.topLeft(), time.size());
            const QRectF chipInView(QPointF(chip->mapTo(view(), QPoint())), QSizeF(chip->size()));
            EXPECT_FALSE(timeInView.intersects(chipInView))
                << "time " << timeInView.x() << "," << timeInView.y() << " " << timeInView.width() << "x"
                << timeInView.height() << "; chip " << chipInView.x() << "," << chipInView.y() << " "
                << chipInView.width() << "x" << chipInView.height();
            // The tiles keep the page inset on the left.
            EXPECT_EQ(first->mapTo(view(), QPoint()).x(), pageInsetOf(NotificationLayout::mobile));

            const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
            QDir().mkpath(folder);
            host.grab().toImage().save(folder + QStringLiteral("/notification_page_%1x%2_%3.png")
                                                    .arg(size.width())
                                                    .arg(size.height())
                                                    .arg(firstRead ? QStringLiteral("read") : QStringLiteral("unread")));
            navigator->pop();
            QCoreApplication::processEvents();
        }
    }
    Localization::instance().setLanguage(QStringLiteral("en"));
    Localization::instance().setTexts(QStringLiteral("en"), Json::object());
    Localization::instance().setTexts(QStringLiteral("km"), Json::object());
}

// ---- Where the seller shell opens the inbox ----

using InboxInTheShell = seller_testing::SellerShellFixture;

TEST_F(InboxInTheShell, TheRailSectionAndTheBellOpenTheInboxWithTheShellsBadge) {
    signInOwner();
    ASSERT_NE(openShell({1440, 900}), nullptr);
    const auto processBadge = sl.get<NotificationBadgeCubit>();
    Navigator *content = page->content()->contentNavigator();
    ASSERT_NE(content, nullptr);
    QTest::mouseClick(page->content()->rail()->item(22), Qt::LeftButton);
    auto *inbox = qobject_cast<NotificationPage *>(content->currentPage());
    ASSERT_NE(inbox, nullptr);
    EXPECT_EQ(content->currentSettings().name, QStringLiteral("/notifications"));
    EXPECT_EQ(inbox->badge(), processBadge);
    ASSERT_TRUE(waitUntil([&] { return !inbox->view()->tiles().isEmpty(); }));
    // The title is the translation of "notification".
    EXPECT_EQ(inbox->view()->findChild<QLabel *>(QStringLiteral("notification_title"))->text(),
              i18n(QStringLiteral("notification")));

    resizeWindow({800, 1000});
    ASSERT_NE(page->content()->appBar(), nullptr);
    const int depth = navigator->depth();
    QTest::mouseClick(page->content()->appBar()->bellButton(), Qt::LeftButton);
    ASSERT_EQ(navigator->depth(), depth + 1);
    auto *full = qobject_cast<NotificationPage *>(navigator->currentPage());
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->badge(), processBadge);
    EXPECT_EQ(full->view()->pageInset(), 20);
    ASSERT_TRUE(waitUntil([&] { return !full->view()->tiles().isEmpty(); }));
    // Its back button returns to the shell.
    ASSERT_TRUE(full->view()->backButton()->isVisible());
    QTest::mouseClick(full->view()->backButton(), Qt::LeftButton);
    EXPECT_EQ(navigator->depth(), depth);
}

} // namespace
