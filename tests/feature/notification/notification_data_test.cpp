#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "core/services/auth_response.h"
#include "feature/auth/data/auth_json.h"
#include "feature/notification/data/notification_json.h"
#include "feature/notification/data/notification_list_result.h"
#include "feature/notification/data/notification_repository_impl.h"
#include "feature/notification/domain/notification_item.h"
#include "feature/notification/domain/unread_count.h"
#include "feature/notification/presentation/notification_badge_cubit.h"
#include "feature/notification/presentation/notification_list_cubit.h"
#include "server/standin_http.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

using namespace notification;
using testing_support::await;
namespace demo = testing_support::demo;

namespace {

// ---- Reading one entry ---------------------------------------------------------------------

struct ItemCase {
    const char *name;
    const char *json;
    QString id;
    QString type;
    QString title;
    bool read;
    bool hasData;
    std::optional<QString> screen;
};

class NotificationItemReading : public ::testing::TestWithParam<ItemCase> {};

TEST_P(NotificationItemReading, ReadsTolerantly) {
    const auto &c = GetParam();
    const auto item = notificationItemFromJson(Json::parse(c.json));
    EXPECT_EQ(item.id, c.id);
    EXPECT_EQ(item.type, c.type);
    EXPECT_EQ(item.title, c.title);
    EXPECT_EQ(item.read, c.read);
    EXPECT_EQ(item.data.has_value(), c.hasData);
    EXPECT_EQ(item.screen(), c.screen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotificationItemReading,
    ::testing::Values(
        ItemCase{"oidObject", R"({"_id":{"$oid":"abc123"},"type":"promo","title":"T","read":true})", "abc123", "promo",
                 "T", true, false, std::nullopt},
        ItemCase{"plainIdFallback", R"({"id":"n-7","read":false})", "n-7", "general", "", false, false, std::nullopt},
        ItemCase{"nullUnderscoreIdFallsBack", R"({"_id":null,"id":"n-8"})", "n-8", "general", "", false, false,
                 std::nullopt},
        ItemCase{"numericIdAndTitle", R"({"_id":42,"title":17,"type":5})", "42", "5", "17", false, false, std::nullopt},
        ItemCase{"noIdAtAll", R"({"title":"x"})", "", "general", "x", false, false, std::nullopt},
        ItemCase{"readAsTextStaysUnread", R"({"_id":"a","read":"true"})", "a", "general", "", false, false,
                 std::nullopt},
        ItemCase{"readAsOneStaysUnread", R"({"_id":"a","read":1})", "a", "general", "", false, false, std::nullopt},
        ItemCase{"dataNotObjectDropped", R"({"_id":"a","data":["screen"]})", "a", "general", "", false, false,
                 std::nullopt},
        ItemCase{"screenOfData", R"({"_id":"a","data":{"screen":"pos_sale_detail","sale_id":"s1"}})", "a", "general",
                 "", false, true, QStringLiteral("pos_sale_detail")},
        ItemCase{"numericScreenAsText", R"({"_id":"a","data":{"screen":3}})", "a", "general", "", false, true,
                 QStringLiteral("3")},
        ItemCase{"nullScreen", R"({"_id":"a","data":{"screen":null}})", "a", "general", "", false, true,
                 std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NotificationItemDates, ReadThroughTheApiDateParserAndNeverFailTheEntry) {
    const auto item = notificationItemFromJson(
        Json::parse(R"({"_id":"a","created_at":"2026-03-05T07:04:09.120Z","read_at":"not a date"})"));
    ASSERT_TRUE(item.createdAt);
    EXPECT_EQ(item.createdAt->toUTC(), QDateTime(QDate(2026, 3, 5), QTime(7, 4, 9, 120), Qt::UTC));
    EXPECT_FALSE(item.readAt);
    // Milliseconds beyond any calendar: no time, but the entry stays.
    const auto huge = notificationItemFromJson(Json::parse(R"({"_id":"b","created_at":9000000000000000000})"));
    EXPECT_EQ(huge.id, QStringLiteral("b"));
    EXPECT_FALSE(huge.createdAt);
}

TEST(NotificationItemCopy, ReplacesReadFlagAndOnlyAGivenReadTime) {
    auto item = notificationItemFromJson(Json::parse(R"({"_id":"a","title":"t","read_at":"2026-01-01T00:00:00Z"})"));
    const auto when = QDateTime(QDate(2026, 2, 2), QTime(10, 0));
    const auto read = item.copyWith(true, when);
    EXPECT_TRUE(read.read);
    EXPECT_EQ(read.readAt, when);
    EXPECT_EQ(read.title, item.title);
    const auto unread = read.copyWith(false);
    EXPECT_FALSE(unread.read);
    EXPECT_EQ(unread.readAt, when);  // kept when none is given
}

// ---- Categories ----------------------------------------------------------------------------

struct CategoryCase {
    const char *type;
    NotificationCategory category;
};

class NotificationCategoryRules : public ::testing::TestWithParam<CategoryCase> {};

TEST_P(NotificationCategoryRules, FirstMatchingRuleWins) {
    EXPECT_EQ(NotificationItem::categoryOf(QString::fromUtf8(GetParam().type)), GetParam().category)
        << GetParam().type;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotificationCategoryRules,
    ::testing::Values(CategoryCase{"order_shipped", NotificationCategory::order},
                      CategoryCase{"order_review_request", NotificationCategory::order},  // order before review
                      CategoryCase{"new_order_seller", NotificationCategory::order},
                      CategoryCase{"order_completed_seller", NotificationCategory::order},
                      CategoryCase{"pos_sale_completed", NotificationCategory::order},
                      CategoryCase{"promo", NotificationCategory::promo},
                      CategoryCase{"promo_weekend", NotificationCategory::system},  // promo is exact
                      CategoryCase{"coupon_expiring", NotificationCategory::promo},
                      CategoryCase{"flash_sale_starting", NotificationCategory::promo},
                      CategoryCase{"new_product", NotificationCategory::promo},
                      CategoryCase{"new_product_from_followed_store", NotificationCategory::promo},
                      CategoryCase{"payment_received", NotificationCategory::payment},
                      CategoryCase{"wallet_credited", NotificationCategory::wallet},
                      CategoryCase{"account_verified", NotificationCategory::account},
                      CategoryCase{"store_review_posted", NotificationCategory::review},
                      CategoryCase{"product_review", NotificationCategory::review},  // review before product
                      CategoryCase{"product_approved", NotificationCategory::product},
                      CategoryCase{"ecommerce_product_rejected", NotificationCategory::product},
                      CategoryCase{"low_stock", NotificationCategory::product},
                      CategoryCase{"restock_alert", NotificationCategory::product},
                      CategoryCase{"stock_in", NotificationCategory::system},
                      CategoryCase{"general", NotificationCategory::system},
                      CategoryCase{"", NotificationCategory::system}));

TEST(NotificationCategoryRules, MissingTypeIsGeneralAndSystem) {
    const auto item = notificationItemFromJson(Json::parse(R"({"_id":"a"})"));
    EXPECT_EQ(item.type, QStringLiteral("general"));
    EXPECT_EQ(item.category(), NotificationCategory::system);
}

// ---- Counters and list answers ---------------------------------------------------------------

TEST(UnreadCountReading, NumbersTextsAndAnythingElse) {
    EXPECT_EQ(unreadCountFromJson(Json::parse(R"({"total":7,"order":2.9,"promo":"3","system":"x"})")),
              (UnreadCount{7, 2, 3, 0}));
    EXPECT_EQ(unreadCountFromJson(Json::parse(R"({"total":null,"order":true,"promo":[1],"system":-2.5})")),
              (UnreadCount{0, 0, 0, -2}));
    EXPECT_EQ(unreadCountFromJson(Json::parse(R"([1,2])")), UnreadCount{});
    // The counters may come wrapped in an inner "data" object, or not at all.
    EXPECT_EQ(NotificationRepositoryImpl::readUnreadCount(Json::parse(R"({"data":{"total":4,"order":4}})")),
              (UnreadCount{4, 4, 0, 0}));
    EXPECT_EQ(NotificationRepositoryImpl::readUnreadCount(Json::parse(R"({"total":2,"system":2})")),
              (UnreadCount{2, 0, 0, 2}));
    EXPECT_EQ(NotificationRepositoryImpl::readUnreadCount(Json("5")), UnreadCount{});
    EXPECT_EQ(NotificationRepositoryImpl::readUnreadCount(std::nullopt), UnreadCount{});
}

ApiResponse<Json> answer(const char *data, std::optional<ApiMeta> meta = std::nullopt) {
    ApiResponse<Json> r;
    r.success = true;
    r.data = Json::parse(data);
    r.meta = meta;
    return r;
}

TEST(NotificationListAnswer, ShapesOfTheData) {
    using data::NotificationListResult;
    // A bare list: objects only, numbers from the envelope, no unread count.
    const auto bare = NotificationListResult::fromResponse(answer(R"([{"_id":"a"},"junk",{"_id":"b"}])",
                                                            ApiMeta{2, 20, 45, 0}),
                                                     2);
    EXPECT_EQ(bare.items.size(), 2);
    EXPECT_EQ(bare.unreadCount, 0);
    EXPECT_EQ(bare.total, 45);
    EXPECT_EQ(bare.totalPages, 3);  // 45 without a page count
    EXPECT_EQ(bare.page, 2);

    // No paging block at all: the requested page, nothing else.
    const auto plain = NotificationListResult::fromResponse(answer(R"([{"_id":"a"}])"), 4);
    EXPECT_EQ(plain.page, 4);
    EXPECT_EQ(plain.total, 0);
    EXPECT_EQ(plain.totalPages, 0);

    // An object: its own meta replaces the envelope's numbers where they are numbers.
    const auto object = NotificationListResult::fromResponse(
        answer(R"({"data":[{"_id":"a"},7],"meta":{"total":41.0,"page":"9","total_pages":null},"unread_count":6.7})",
               ApiMeta{1, 20, 3, 1}),
        1);
    EXPECT_EQ(object.items.size(), 1);
    EXPECT_EQ(object.total, 41);
    EXPECT_EQ(object.page, 1);        // the text "9" does not count
    EXPECT_EQ(object.totalPages, 1);  // from the envelope
    EXPECT_EQ(object.unreadCount, 6);

    const auto odd = NotificationListResult::fromResponse(answer(R"("nothing")", ApiMeta{1, 20, 5, 0}), 1);
    EXPECT_TRUE(odd.items.isEmpty());
    EXPECT_EQ(odd.totalPages, 1);
    const auto badUnread = NotificationListResult::fromResponse(answer(R"({"data":"x","unread_count":"4"})"), 1);
    EXPECT_TRUE(badUnread.items.isEmpty());
    EXPECT_EQ(badUnread.unreadCount, 0);
}

// ---- Against the stand-in ------------------------------------------------------------------

// A repository that passes through to the real one and can be told to fail the read marks.
class SwitchableRepository final : public NotificationRepository {
public:
    explicit SwitchableRepository(std::shared_ptr<NotificationRepository> real) : real_(std::move(real)) {}
    bool failMarks = false;
    int markCalls = 0;

    QCoro::Task<data::NotificationListResult> list(int page, int limit, std::optional<bool> isRead) override {
        return real_->list(page, limit, isRead);
    }
    QCoro::Task<UnreadCount> getUnreadCount() override { return real_->getUnreadCount(); }
    QCoro::Task<> markAsRead(QString id) override {
        ++markCalls;
        if (failMarks) throw ServerException(QStringLiteral("read mark refused"));
        auto call = real_->markAsRead(id);
        co_await std::move(call);
    }
    QCoro::Task<> markAllAsRead() override {
        ++markCalls;
        if (failMarks) throw ServerException(QStringLiteral("read-all refused"));
        auto call = real_->markAllAsRead();
        co_await std::move(call);
    }

private:
    std::shared_ptr<NotificationRepository> real_;
};

struct InboxFixture : ::testing::Test {
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<NotificationRepositoryImpl> repo;
    std::shared_ptr<SwitchableRepository> switchable;

    void SetUp() override {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        repo = std::make_shared<NotificationRepositoryImpl>(api);
        switchable = std::make_shared<SwitchableRepository>(repo);
        signInAs(demo::seller(), demo::storePhnomPenhId());
    }

    void signInAs(const demo::Account &account, const QString &storeId = {}) {
        StandinHttp http(standin.baseUrl());
        const auto signedIn = ::signIn(http, standin.appToken(), account, storeId);
        await(session->setAuth(auth::authResponseFromJson(Json{{"access_token", signedIn.accessToken.toStdString()},
                                                                 {"refresh_token", signedIn.refreshToken.toStdString()},
                                                                 {"user", signedIn.user}})));
    }
};

TEST_F(InboxFixture, RepositoryPagesFiltersAndMarks) {
    const auto first = await(repo->list(1, 20, std::nullopt));
    EXPECT_EQ(first.items.size(), 20);
    EXPECT_GE(first.totalPages, 2);
    EXPECT_GT(first.unreadCount, 0);
    const auto second = await(repo->list(2, 20, std::nullopt));
    EXPECT_EQ(first.items.size() + second.items.size(), first.total);

    const auto unread = await(repo->list(1, 20, false));
    for (const auto &item : unread.items) EXPECT_FALSE(item.read) << item.id.toStdString();
    EXPECT_EQ(unread.total, first.unreadCount);

    const auto counts = await(repo->getUnreadCount());
    EXPECT_EQ(counts.total, first.unreadCount);
    EXPECT_EQ(counts.total, counts.order + counts.promo + counts.system);

    await(repo->markAsRead(unread.items.first().id));
    EXPECT_EQ(await(repo->getUnreadCount()).total, counts.total - 1);
    await(repo->markAllAsRead());
    EXPECT_EQ(await(repo->getUnreadCount()), UnreadCount{});
    // An id that would leave its path segment is refused before anything is sent.
    standin.clearRequests();
    EXPECT_THROW(await(repo->markAsRead(QStringLiteral("../read-all"))), ValidationException);
    EXPECT_EQ(standin.requestCount(QStringLiteral("read-all")), 0);
}

TEST_F(InboxFixture, EachUserSeesOnlyTheirOwnInbox) {
    const auto seller = await(repo->list(1, 100, std::nullopt));
    signInAs(demo::shop());
    const auto shop = await(repo->list(1, 100, std::nullopt));
    ASSERT_FALSE(shop.items.isEmpty());
    std::set<QString> sellerIds;
    for (const auto &item : seller.items) sellerIds.insert(item.id);
    for (const auto &item : shop.items) EXPECT_EQ(sellerIds.count(item.id), 0u);
    // Marking another user's notification read is answered as not found and changes nothing.
    EXPECT_THROW(await(repo->markAsRead(seller.items.first().id)), NotFoundException);
    await(repo->markAllAsRead());
    signInAs(demo::seller(), demo::storePhnomPenhId());
    EXPECT_EQ(await(repo->list(1, 100, std::nullopt)).unreadCount, seller.unreadCount);
}

TEST_F(InboxFixture, ListLoadsPagesAndTabs) {
    auto list = std::make_shared<NotificationListCubit>(repo);
    EXPECT_TRUE(list->state().initialLoading);
    await(list->load());
    const auto loaded = list->state();
    EXPECT_FALSE(loaded.initialLoading);
    EXPECT_EQ(loaded.items.size(), 20);
    EXPECT_EQ(loaded.page, 1);
    ASSERT_GE(loaded.totalPages, 2);
    await(list->loadMore());
    EXPECT_EQ(list->state().page, 2);
    EXPECT_EQ(list->state().items.size(), loaded.total);
    EXPECT_FALSE(list->state().loadingMore);
    EXPECT_FALSE(list->state().error);
    // At the last page loadMore asks nothing.
    standin.clearRequests();
    await(list->loadMore());
    EXPECT_EQ(standin.requestCount(QStringLiteral("notifications")), 0);

    // The unread tab asks the server for unread entries only.
    await(list->setTab(NotificationTab::unread));
    EXPECT_EQ(list->state().tab, NotificationTab::unread);
    EXPECT_EQ(list->state().items.size(), std::min(20, loaded.unreadCount));
    for (const auto &item : list->state().items) EXPECT_FALSE(item.read);
    const auto unreadRequests = standin.requests();
    ASSERT_FALSE(unreadRequests.isEmpty());

    // The system tab keeps everything but orders and promotions, page by page.
    await(list->setTab(NotificationTab::system));
    for (const auto &item : list->state().items) {
        EXPECT_NE(item.category(), NotificationCategory::order) << item.type.toStdString();
        EXPECT_NE(item.category(), NotificationCategory::promo) << item.type.toStdString();
    }
    // Choosing the current tab sends nothing.
    standin.clearRequests();
    await(list->setTab(NotificationTab::system));
    EXPECT_EQ(standin.requestCount(QStringLiteral("notifications")), 0);
}

TEST_F(InboxFixture, OrderTabFiltersEachPageAndStillPagesOn) {
    auto list = std::make_shared<NotificationListCubit>(repo);
    await(list->setTab(NotificationTab::order));
    const auto firstPage = await(repo->list(1, 20, std::nullopt));
    int ordersOnFirst = 0;
    for (const auto &item : firstPage.items) ordersOnFirst += item.category() == NotificationCategory::order;
    ASSERT_LT(ordersOnFirst, 20);
    EXPECT_EQ(list->state().items.size(), ordersOnFirst);
    for (const auto &item : list->state().items) EXPECT_EQ(item.category(), NotificationCategory::order);
    // Fewer than 20 kept, yet the paging follows the server's pages.
    ASSERT_LT(list->state().page, list->state().totalPages);
    await(list->loadMore());
    EXPECT_EQ(list->state().page, 2);
    EXPECT_GT(list->state().items.size(), ordersOnFirst);
    for (const auto &item : list->state().items) EXPECT_EQ(item.category(), NotificationCategory::order);
}

TEST_F(InboxFixture, MarkAsReadIsOptimisticAndRollsBackOnlyThatItem) {
    auto badge = std::make_shared<NotificationBadgeCubit>(switchable);
    await(badge->refresh());
    const auto badgeBefore = badge->state();
    ASSERT_GT(badgeBefore.total, 0);
    auto list = std::make_shared<NotificationListCubit>(switchable, badge);
    await(list->load());
    const auto before = list->state();
    auto unreadIt = std::find_if(before.items.begin(), before.items.end(), [](const auto &i) { return !i.read; });
    ASSERT_NE(unreadIt, before.items.end());
    const NotificationItem target = *unreadIt;

    // Success: read at once, counters lowered, the server told.
    std::vector<NotificationListState> seen;
    list->listen(list.get(), [&](const auto &, const auto &now) { seen.push_back(now); });
    await(list->markAsRead(target));
    ASSERT_FALSE(seen.empty());
    const auto &optimistic = seen.front();
    auto marked = std::find_if(optimistic.items.begin(), optimistic.items.end(),
                               [&](const auto &i) { return i.id == target.id; });
    ASSERT_NE(marked, optimistic.items.end());
    EXPECT_TRUE(marked->read);
    EXPECT_TRUE(marked->readAt);
    EXPECT_EQ(list->state().unreadCount, before.unreadCount - 1);
    EXPECT_EQ(badge->state().total, badgeBefore.total - 1);
    EXPECT_EQ(await(repo->getUnreadCount()).total, badgeBefore.total - 1);

    // An entry already read sends nothing.
    const int calls = switchable->markCalls;
    await(list->markAsRead(marked->copyWith(true)));
    EXPECT_EQ(switchable->markCalls, calls);

    // Failure: that entry goes back to unread with its place in the unread count, the badge
    // refreshes from the server, no error.
    auto other = std::find_if(list->state().items.begin(), list->state().items.end(),
                              [](const auto &i) { return !i.read; });
    ASSERT_NE(other, list->state().items.end());
    const NotificationItem second = *other;
    const int listUnread = list->state().unreadCount;
    switchable->failMarks = true;
    await(list->markAsRead(second));
    const auto after = list->state();
    auto rolledBack = std::find_if(after.items.begin(), after.items.end(), [&](const auto &i) { return i.id == second.id; });
    ASSERT_NE(rolledBack, after.items.end());
    EXPECT_FALSE(rolledBack->read);
    EXPECT_EQ(after.unreadCount, listUnread);
    EXPECT_FALSE(after.error);
    EXPECT_EQ(badge->state().total, badgeBefore.total - 1);  // the server's count, not the optimistic one
    int readNow = 0;
    for (const auto &item : after.items) readNow += item.read;
    int readBefore = 0;
    for (const auto &item : before.items) readBefore += item.read;
    EXPECT_EQ(readNow, readBefore + 1);  // only the first mark stuck
}

TEST_F(InboxFixture, MarkAllAsReadAsksTheServerFirst) {
    auto badge = std::make_shared<NotificationBadgeCubit>(switchable);
    await(badge->refresh());
    auto list = std::make_shared<NotificationListCubit>(switchable, badge);
    await(list->load());
    const auto before = list->state();

    switchable->failMarks = true;
    await(list->markAllAsRead());
    EXPECT_TRUE(list->state().error);
    EXPECT_EQ(list->state().items, before.items);
    EXPECT_EQ(list->state().unreadCount, before.unreadCount);
    EXPECT_GT(badge->state().total, 0);

    switchable->failMarks = false;
    await(list->markAllAsRead());
    for (const auto &item : list->state().items) EXPECT_TRUE(item.read);
    EXPECT_EQ(list->state().unreadCount, 0);
    EXPECT_EQ(badge->state(), UnreadCount{});
    EXPECT_EQ(await(repo->getUnreadCount()), UnreadCount{});
}

TEST_F(InboxFixture, MarkAllOnTheUnreadTabLeavesNoReadEntryListed) {
    auto badge = std::make_shared<NotificationBadgeCubit>(switchable);
    auto list = std::make_shared<NotificationListCubit>(switchable, badge);
    await(list->setTab(NotificationTab::unread));
    ASSERT_FALSE(list->state().items.isEmpty());

    await(list->markAllAsRead());
    const auto after = list->state();
    for (const auto &item : after.items) EXPECT_FALSE(item.read) << item.id.toStdString();
    EXPECT_TRUE(after.items.isEmpty());
    EXPECT_EQ(after.unreadCount, 0);
    EXPECT_FALSE(after.error);
    // Nothing further to page through: the server has no unread entry left either.
    EXPECT_GE(after.page, after.totalPages);
    standin.clearRequests();
    await(list->loadMore());
    EXPECT_EQ(standin.requestCount(QStringLiteral("notifications")), 0);

    // The other tabs keep their entries, now read.
    await(list->setTab(NotificationTab::all));
    ASSERT_FALSE(list->state().items.isEmpty());
    for (const auto &item : list->state().items) EXPECT_TRUE(item.read) << item.id.toStdString();
}

TEST_F(InboxFixture, LoadFailureKeepsItemsAndSetsTheError) {
    auto list = std::make_shared<NotificationListCubit>(repo);
    await(list->load());
    const auto items = list->state().items;
    await(session->logout());  // no session: the server refuses
    await(list->load(true));
    EXPECT_FALSE(list->state().refreshing);
    EXPECT_FALSE(list->state().initialLoading);
    EXPECT_TRUE(list->state().error);
    EXPECT_EQ(list->state().items, items);
}

} // namespace
