// The coupon state holder: the state sequence of every operation, against the stand-in where it
// can show it and a scripted repository for failures the stand-in cannot be made to give.
#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/promotion/data/repositories/promotion_repository_impl.h"
#include "feature/promotion/presentation/coupon_cubit.h"
#include "seed/promotion_seed.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/recorded_requests.h"
#include "support/standin_fixture.h"

#include <nlohmann/json.hpp>

#include <QObject>

#include <gtest/gtest.h>

#include <functional>

namespace coupon_cubit_test {

using namespace promotion;
using testing_support::await;
namespace demo = testing_support::demo;

// Every state the holder announces, in order.
struct StateLog {
    // Handed to the holder as the listener's context. A QObject cannot be copied, which also keeps
    // the log from being copied while the listener below holds its address.
    QObject context;
    QList<CouponState> states;
    // Only the new state of each change is kept. The state at the time of listening is not logged,
    // so the first entry comes from the first operation.
    explicit StateLog(CouponCubit &cubit) {
        cubit.listen(&context, [this](const CouponState &, const CouponState &now) { states << now; });
    }
    // Hands out the states so far and leaves the log empty, so the next check sees only what came
    // after this call.
    QList<CouponState> take() { return std::exchange(states, {}); }
};

// Cuts the printed state down to its kind: "CouponState.loaded(coupons: ...)" is cut at the first
// bracket and then loses its 12-character prefix, leaving "loaded". The sequences can then be
// compared as one line of text.
QString kindsOf(const QList<CouponState> &states) {
    QStringList kinds;
    for (const auto &s : states) kinds << s.toString().section(u'(', 0, 0).mid(QStringLiteral("CouponState.").size());
    return kinds.join(QStringLiteral(", "));
}

// The number alone decides id and code, so 1 gives "c1" and "C1", and two coupons built from the
// same number and status are equal.
Coupon couponNumbered(int n, CouponStatus status = CouponStatus::active) {
    Coupon c;
    c.id = QStringLiteral("c%1").arg(n);
    c.code = QStringLiteral("C%1").arg(n);
    c.status = status;
    return c;
}

// couponsFrom(1, 20) gives c1 to c20, which is exactly one full page.
QList<Coupon> couponsFrom(int first, int count) {
    QList<Coupon> out;
    for (int i = 0; i < count; ++i) out << couponNumbered(first + i);
    return out;
}

// Answers as the test scripts them; an unscripted call fails the test.
struct ScriptedRepository final : PromotionRepository {
    // Left empty, these make their call throw; a test sets the ones it expects to be used.
    std::function<QList<Coupon>(int page)> coupons;
    std::function<void()> create;

    // A coroutine, so an error thrown by the script comes out where the task is awaited, as a
    // failed request would.
    QCoro::Task<QList<Coupon>> getCoupons(int page, int) override {
        if (!coupons) throw std::logic_error("unscripted getCoupons");
        co_return coupons(page);
    }
    QCoro::Task<> createCoupon(Coupon) override {
        if (!create) throw std::logic_error("unscripted createCoupon");
        // Runs before the call completes, so the script can change what the following list read
        // will return.
        create();
        co_return;
    }
    // These bodies contain no co_return and so are plain functions: the error is thrown by the
    // call itself, before there is a task.
    QCoro::Task<> updateCoupon(Coupon) override { throw std::logic_error("unscripted"); }
    QCoro::Task<> pauseCoupon(QString) override { throw std::logic_error("unscripted"); }
    QCoro::Task<> resumeCoupon(QString) override { throw std::logic_error("unscripted"); }
    QCoro::Task<> deleteCoupon(QString) override { throw std::logic_error("unscripted"); }
    QCoro::Task<QStringList> bulkGenerateCoupons(JsonValue) override { throw std::logic_error("unscripted"); }
    QCoro::Task<CouponAnalytics> getCouponAnalytics(QString) override { throw std::logic_error("unscripted"); }
    QCoro::Task<QList<FlashSale>> getFlashSales(int, int) override { throw std::logic_error("unscripted"); }
    QCoro::Task<FlashSale> createFlashSale(JsonValue) override { throw std::logic_error("unscripted"); }
    QCoro::Task<FlashSale> updateFlashSale(QString, JsonValue) override { throw std::logic_error("unscripted"); }
    QCoro::Task<FlashSale> stopFlashSale(QString) override { throw std::logic_error("unscripted"); }
    QCoro::Task<FlashSale> boostFlashSale(QString, int, int) override { throw std::logic_error("unscripted"); }
    QCoro::Task<> deleteFlashSale(QString) override { throw std::logic_error("unscripted"); }
    QCoro::Task<FlashSaleAnalytics> getFlashSaleAnalytics(QString) override { throw std::logic_error("unscripted"); }
    QCoro::Task<PromotionTotals> getPromotionCounts() override { throw std::logic_error("unscripted"); }
};

// Runs the holder on the real repository and network client against the test server. Members are
// destroyed in reverse order, so the log goes before the holder it listens to, and the server goes
// last.
struct CouponCubitStandin : ::testing::Test {
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<CouponCubit> cubit;
    std::unique_ptr<StateLog> log;

    void SetUp() override {
        // Starts from the default settings and replaces only the address and the token, both taken
        // from the server started for this test.
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        auth::AuthRepositoryImpl authRepo(api);
        // Two awaits in one line: the inner one logs in as the demo seller for one store, the
        // outer one stores the result in the session that the client was given.
        await(session->setAuth(await(authRepo.login({demo::seller().identifier, demo::seller().password,
                                                      demo::storePhnomPenhId()}))));
        cubit = std::make_shared<CouponCubit>(std::make_shared<PromotionRepositoryImpl>(api));
        // Created last because it needs a finished holder, which is why it is held by pointer.
        log = std::make_unique<StateLog>(*cubit);
    }
    // In any other state this records a failure and returns an empty value, so the test goes on
    // without a null access. The reference belongs to the holder's current state; read it again
    // after the next operation.
    const coupon_state::Loaded &loaded() {
        static const coupon_state::Loaded none;
        const auto *now = cubit->state().asLoaded();
        EXPECT_TRUE(now) << cubit->state().toString().toStdString();
        return now ? *now : none;
    }
};

// With 45 coupons in the store the pages hold 20, 20 and 5. A page of fewer than 20 is the sign
// that there is no more.
TEST_F(CouponCubitStandin, PagesOfTwentyUntilTheShortPage) {
    EXPECT_TRUE(await(cubit->loadCoupons()));
    EXPECT_EQ(kindsOf(log->states), QStringLiteral("loading, loaded"));
    EXPECT_EQ(loaded().coupons.size(), 20);
    EXPECT_EQ(loaded().page, 1);
    EXPECT_TRUE(loaded().hasMore);
    log->take();

    EXPECT_TRUE(await(cubit->loadMoreCoupons()));
    const auto second = log->take();
    // Stops here if the number of states is wrong, since both are indexed below.
    ASSERT_EQ(second.size(), 2);
    // The first state still has the old 20 coupons and page 1, with only the loading-more flag
    // set. The page number moves on when the answer is in.
    EXPECT_EQ(second.at(0), CouponState::loaded(second.at(1).asLoaded()->coupons.mid(0, 20), 1, true, true));
    EXPECT_EQ(loaded().coupons.size(), 40);
    EXPECT_EQ(loaded().page, 2);

    EXPECT_TRUE(await(cubit->loadMoreCoupons()));
    EXPECT_EQ(loaded().coupons.size(), standin::seed::kPhnomPenhCouponCount);
    EXPECT_EQ(loaded().page, 3);
    EXPECT_FALSE(loaded().hasMore);  // five on the last page
    EXPECT_FALSE(loaded().isLoadingMore);
    log->take();
    // Having nothing left to ask counts as success: the call returns true and announces no state.
    EXPECT_TRUE(await(cubit->loadMoreCoupons()));  // nothing more to ask
    EXPECT_TRUE(log->states.isEmpty());
    EXPECT_EQ(cubit->coupons(), loaded().coupons);

    const auto split = cubit->getCouponsByStatus(cubit->coupons());
    ASSERT_EQ(split.size(), 2);
    // The two groups have to add up to the whole list, so no coupon is lost in the split.
    EXPECT_EQ(split.value(CouponStatus::active).size(),
              standin::seed::kPhnomPenhCouponCount - standin::seed::kPhnomPenhInactiveCouponCount);
    EXPECT_EQ(split.value(CouponStatus::inactive).size(), standin::seed::kPhnomPenhInactiveCouponCount);
    // In list order: the newest coupon, 45, is inactive; 44 is the first active one.
    EXPECT_EQ(split.value(CouponStatus::inactive).first(), cubit->coupons().at(0));
    EXPECT_EQ(split.value(CouponStatus::active).first(), cubit->coupons().at(1));

    // A refresh of a shown list shows no spinner and starts again at page 1.
    EXPECT_TRUE(await(cubit->refreshCoupons()));
    // The single state tells this apart from a first load, which goes through loading.
    EXPECT_EQ(kindsOf(log->take()), QStringLiteral("loaded"));
    EXPECT_EQ(loaded().page, 1);
    EXPECT_EQ(loaded().coupons.size(), 20);
}

TEST_F(CouponCubitStandin, EveryActionsStateSequence) {
    ASSERT_TRUE(await(cubit->loadCoupons()));
    const QString active = standin::seed::couponSeedId(standin::seed::kPhnomPenhCouponCount - 1);  // 44: active
    // Looks the coupon up in the list the holder now has. An empty result means it is not there,
    // which is how the deletion is checked further down.
    const auto statusOf = [&](const QString &id) {
        for (const auto &c : cubit->coupons())
            if (c.id == id) return std::optional<CouponStatus>(c.status);
        return std::optional<CouponStatus>();
    };
    ASSERT_EQ(statusOf(active), CouponStatus::active);
    log->take();

    // The pattern for the actions here: submitting, the outcome, then the reloaded list. The
    // reload shows no spinner because a list is already there, and the status is read from the
    // server's answer.
    await(cubit->pauseCoupon(active));
    EXPECT_EQ(kindsOf(log->take()), QStringLiteral("submitting, paused, loaded"));
    EXPECT_EQ(statusOf(active), CouponStatus::inactive);

    await(cubit->resumeCoupon(active));
    EXPECT_EQ(kindsOf(log->take()), QStringLiteral("submitting, resumed, loaded"));
    EXPECT_EQ(statusOf(active), CouponStatus::active);

    // Has no id; the server gives it one, and the reloaded list brings it back.
    Coupon fresh;
    fresh.name = QStringLiteral("Fresh");
    fresh.code = QStringLiteral("FRESH1");
    fresh.discountType = QStringLiteral("fixed");
    fresh.amount = 3;
    await(cubit->createCoupon(fresh));
    EXPECT_EQ(kindsOf(log->take()), QStringLiteral("submitting, success, loaded"));
    // New coupons stand at the head of the list. This copy carries the server's id, which the
    // update and the delete below need.
    Coupon created = cubit->coupons().first();
    EXPECT_EQ(created.code, QStringLiteral("FRESH1"));

    created.name = QStringLiteral("Fresher");
    await(cubit->updateCoupon(created));
    EXPECT_EQ(kindsOf(log->take()), QStringLiteral("submitting, success, loaded"));
    EXPECT_EQ(cubit->coupons().first().name, QStringLiteral("Fresher"));

    // Deleting shows the spinner even over a shown list.
    await(cubit->deleteCoupon(created.id));
    EXPECT_EQ(kindsOf(log->take()), QStringLiteral("loading, loaded"));
    EXPECT_EQ(statusOf(created.id), std::nullopt);

    // The inner pairs make this a JSON object. The holder passes it on as the request body, with
    // the keys that the bulk form also sends.
    const Json bulk{{"name", "Bulk"}, {"code_prefix", "BK"}, {"count", 2}, {"discount_type", "percent"}, {"amount", 5.0}};
    await(cubit->bulkGenerate(bulk));
    const auto generated = log->take();
    EXPECT_EQ(kindsOf(generated), QStringLiteral("submitting, bulkGenerated, loaded"));
    // The codes are only in the middle state; the reload replaces it with the list, so a listener
    // has to take them when they are announced.
    const auto *codes = std::get_if<coupon_state::BulkGenerated>(&generated.at(1).kind);
    ASSERT_TRUE(codes);
    ASSERT_EQ(codes->codes.size(), 2);
    // The codes come in the order of creation and the list runs the other way, so the second code
    // is the first coupon.
    EXPECT_EQ(cubit->coupons().at(0).code, codes->codes.at(1));  // newest first

    // The analytics stay the state; a load-more meanwhile does nothing.
    await(cubit->loadAnalytics(standin::seed::couponSeedId(1)));
    const auto figures = log->take();
    EXPECT_EQ(kindsOf(figures), QStringLiteral("loading, analyticsLoaded"));
    EXPECT_EQ(std::get<coupon_state::AnalyticsLoaded>(figures.at(1).kind).analytics.totalOrders, 6);
    // Returns true although nothing is loaded, just as it does at the end of the list.
    EXPECT_TRUE(await(cubit->loadMoreCoupons()));
    EXPECT_TRUE(log->states.isEmpty());
    EXPECT_EQ(cubit->coupons().size(), 20);  // the list is kept beside the analytics

    // A refused call ends its sequence with the error; nothing is reloaded.
    const int listReads = testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("/coupons")).size();
    await(cubit->pauseCoupon(QStringLiteral("67a999999999999999999999")));
    const auto refused = log->take();
    EXPECT_EQ(kindsOf(refused), QStringLiteral("submitting, error"));
    EXPECT_FALSE(std::get<coupon_state::Error>(refused.at(1).kind).message.isEmpty());
    // The id contains a slash, which would change the request's path, so it ends in an error
    // without a request.
    await(cubit->loadAnalytics(QStringLiteral("a/b")));  // refused before sending
    EXPECT_EQ(kindsOf(log->take()), QStringLiteral("loading, error"));
    EXPECT_EQ(testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("/coupons")).size(), listReads);
}

// Two list requests are under way at once, and the later one has to win even though the earlier
// one is answered first.
TEST_F(CouponCubitStandin, ARefreshDuringALoadMoreDecidesTheList) {
    ASSERT_TRUE(await(cubit->loadCoupons()));
    log->take();
    // Set after the first load, which needs its answer.
    standin.holdAnswers(QStringLiteral("/coupons"));
    // The task is already running before it is awaited; keeping it in a variable lets the second
    // call start meanwhile.
    auto more = cubit->loadMoreCoupons();
    // Waits until the server holds the first request before the second is made, which fixes the
    // order of the two.
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    auto refresh = cubit->refreshCoupons();
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 2; }));
    standin.releaseHeldAnswers();  // the further page's answer arrives first
    EXPECT_TRUE(await(std::move(more)));
    EXPECT_TRUE(await(std::move(refresh)));
    // Page 2 was asked for a list that the refresh replaced: it is dropped.
    EXPECT_EQ(kindsOf(log->states), QStringLiteral("loaded, loaded"));
    // Page 1 with more to come, and the loading-more flag is down although the call that raised it
    // was overtaken.
    EXPECT_EQ(loaded(), (coupon_state::Loaded{cubit->coupons(), 1, true, false}));
    EXPECT_EQ(cubit->coupons().size(), 20);
}

// Closes the holder while a pause and a list read are both unanswered, then lets both answers in.
TEST_F(CouponCubitStandin, AClosedHolderTouchesNothingAfterALateAnswer) {
    ASSERT_TRUE(await(cubit->loadCoupons()));
    const QList<Coupon> shown = cubit->coupons();
    log->take();
    const QString id = standin::seed::couponSeedId(2);

    standin.holdAnswers(QStringLiteral("/pause"));
    auto pause = cubit->pauseCoupon(id);
    // The pause must have reached the server before the list read starts, so that the two cannot
    // change places.
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    standin.holdAnswers(QStringLiteral("/coupons"));
    auto load = cubit->loadCoupons(true);
    // A count of two also shows that the pause is still held after the second path was added.
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 2; }));
    // Taken before close(), so whatever the log holds afterwards was announced by a closed holder.
    const auto before = log->take();
    cubit->close();
    // Counts the list read that is already held, so any difference at the end is a new request.
    const int listReads = testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("/coupons")).size();
    standin.releaseHeldAnswers();
    // The late load reports false although the server answered it properly: its result was not
    // used.
    EXPECT_FALSE(await(std::move(load)));
    await(std::move(pause));

    EXPECT_EQ(kindsOf(before), QStringLiteral("submitting"));
    EXPECT_TRUE(log->states.isEmpty());
    EXPECT_EQ(cubit->coupons(), shown);
    // The state stays where close() found it; neither late answer moves it on.
    EXPECT_EQ(cubit->state(), CouponState::submitting());
    // The pause went through at the server, but no refresh was asked for after it.
    EXPECT_EQ(testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("/coupons")).size(), listReads);
}

// The initialisers run in this order and depend on each other: the holder takes the repository,
// and the log listens to the holder. Tests may fill in the script later, as the holder shares the
// same repository object.
struct CouponCubitScripted : ::testing::Test {
    std::shared_ptr<ScriptedRepository> repo = std::make_shared<ScriptedRepository>();
    std::shared_ptr<CouponCubit> cubit = std::make_shared<CouponCubit>(repo);
    StateLog log{*cubit};
};

TEST_F(CouponCubitScripted, AnEmptyStoreAndItsFirstCoupon) {
    // Captured by reference, so the coupon added by the create script is in the next list read.
    QList<Coupon> stored;
    repo->coupons = [&](int) { return stored; };
    EXPECT_TRUE(await(cubit->loadCoupons()));
    EXPECT_EQ(log.take(), (QList<CouponState>{CouponState::loading(), CouponState::loaded({}, 1, false, false)}));

    repo->create = [&] { stored << couponNumbered(1); };
    await(cubit->createCoupon(Coupon{}));
    // Unlike the reload over a shown list, this one goes through loading, because the list was
    // still empty when the coupon was created.
    EXPECT_EQ(log.take(), (QList<CouponState>{CouponState::submitting(), CouponState::success(), CouponState::loading(),
                                              CouponState::loaded(stored, 1, false, false)}));

    // The same answer again is no new state.
    EXPECT_TRUE(await(cubit->refreshCoupons()));
    // An equal state is not announced again, so listeners have nothing to redraw.
    EXPECT_TRUE(log.states.isEmpty());
}

TEST_F(CouponCubitScripted, FailuresKeepTheListAndSayWhatWentWrong) {
    bool failing = false;
    // Page 1 is full, so the holder believes there is more; page 2 then turns out to be empty. The
    // flag is read at each call and can be switched between operations.
    repo->coupons = [&](int page) {
        if (failing) throw ServerException(QStringLiteral("down"));
        return page == 1 ? couponsFrom(1, 20) : QList<Coupon>{};
    };
    ASSERT_TRUE(await(cubit->loadCoupons()));
    log.take();

    failing = true;
    EXPECT_FALSE(await(cubit->loadMoreCoupons()));
    const auto failed = log.take();
    ASSERT_EQ(failed.size(), 3);
    EXPECT_EQ(failed.at(0), CouponState::loaded(couponsFrom(1, 20), 1, true, true));
    // The loading-more flag is taken back before the error is announced, so the last loaded state
    // is not left waiting for a page.
    EXPECT_EQ(failed.at(1), CouponState::loaded(couponsFrom(1, 20), 1, true, false));
    EXPECT_TRUE(failed.at(2).is<coupon_state::Error>());
    EXPECT_EQ(cubit->coupons(), couponsFrom(1, 20));
    // The page does not move on after a failure, so the same page can be asked for again.
    EXPECT_EQ(cubit->currentPage(), 1);
    EXPECT_TRUE(cubit->hasMore());
    // The holder is in the error state, so it does not ask, and the retry has to go through
    // loadCoupons.
    EXPECT_TRUE(await(cubit->loadMoreCoupons()));  // from an error state: nothing
    EXPECT_TRUE(log.states.isEmpty());

    // The retry reloads the same page; an empty further page ends the paging where it was.
    failing = false;
    EXPECT_TRUE(await(cubit->loadCoupons()));
    log.take();
    EXPECT_TRUE(await(cubit->loadMoreCoupons()));
    // The empty page adds nothing: the list and page 1 stay as they were, and only hasMore turns
    // false.
    EXPECT_EQ(log.take(), (QList<CouponState>{CouponState::loaded(couponsFrom(1, 20), 1, true, true),
                                              CouponState::loaded(couponsFrom(1, 20), 1, false, false)}));

    // A create whose reload fails ends in the error.
    repo->create = [&] { failing = true; };
    await(cubit->createCoupon(Coupon{}));
    const auto created = log.take();
    // The create itself succeeds and switches the failure on for the reload after it. That is why
    // success is announced first and the error follows.
    EXPECT_EQ(kindsOf(created), QStringLiteral("submitting, success, error"));
    // The failed reload leaves the page and the old list in place.
    EXPECT_EQ(cubit->currentPage(), 1);
    EXPECT_EQ(cubit->coupons(), couponsFrom(1, 20));
}

TEST(CouponStateText, KindsAndFields) {
    EXPECT_EQ(CouponState::initial().toString(), QStringLiteral("CouponState.initial()"));
    EXPECT_EQ(CouponState::error(QStringLiteral("Oops")).toString(), QStringLiteral("CouponState.error(message: Oops)"));
    // Coupons are printed by their ids alone, in list order, next to the paging fields.
    EXPECT_EQ(CouponState::loaded(couponsFrom(1, 2), 3, false, true).toString(),
              QStringLiteral("CouponState.loaded(coupons: [c1, c2], page: 3, hasMore: false, isLoadingMore: true)"));
    // Equality looks at the contents as well as the kind. Unchanged states are left out by that
    // comparison, so a difference in the codes has to count.
    EXPECT_NE(CouponState::bulkGenerated({QStringLiteral("A")}), CouponState::bulkGenerated({QStringLiteral("B")}));
    EXPECT_NE(CouponState::success(), CouponState::paused());
}

} // namespace coupon_cubit_test
