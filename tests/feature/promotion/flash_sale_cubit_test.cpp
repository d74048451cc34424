// The flash-sale state holder: paging, grouping and every action's state sequence against the
// stand-in, the bodies that reach it, and a scripted repository for failures the stand-in cannot
// be made to give.
#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "core/utils/date_helpers.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/promotion/data/repositories/promotion_repository_impl.h"
#include "feature/promotion/presentation/flash_sale_card.h"
#include "feature/promotion/presentation/flash_sale_cubit.h"
#include "seed/pos_seed.h"
#include "seed/promotion_seed.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/local_time_zone.h"
#include "support/recorded_requests.h"
#include "support/standin_fixture.h"

#include <nlohmann/json.hpp>

#include <QObject>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace flash_sale_cubit_test {

using namespace promotion;
using testing_support::await;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

// Every state the holder announces, in order.
struct FsStateLog {
    // Handed to listen() as the listener's context object. A QObject can't be copied or moved, so
    // neither can this log, which keeps the `this` captured in the constructor valid for as long
    // as the log exists.
    QObject context;
    QList<FlashSaleState> states;
    explicit FsStateLog(FlashSaleCubit &cubit) {
        // Both the previous and the new state are passed in and just the new one is kept, so the
        // log starts with the first change after construction and leaves out the state the holder
        // was already in.
        cubit.listen(&context, [this](const FlashSaleState &, const FlashSaleState &now) { states << now; });
    }
    // Hands the collected states over and leaves an empty list behind, so the next check covers
    // just the steps that follow this call.
    QList<FlashSaleState> take() { return std::exchange(states, {}); }
};

// Reduces each state to its kind by cutting its text at the first bracket and dropping the 15
// characters of the prefix: "FlashSaleState.loaded(sales: ...)" becomes "loaded". Sequences can
// then be compared as "submitting, success, loaded" without spelling out the sales.
QString fsKinds(const QList<FlashSaleState> &states) {
    QStringList kinds;
    for (const auto &s : states) kinds << s.toString().section(u'(', 0, 0).mid(QStringLiteral("FlashSaleState.").size());
    return kinds.join(QStringLiteral(", "));
}

QString fsProductId(int number) { return seed::posSeedId(1, seed::kPosProductKind, number); }

// The body the wizard builds, keys in its order, on PP01's product `product`.
Json fsWizardBody(int product, double salePrice, double percent, const QDateTime &start, const QDateTime &end, int limit) {
    // The prices are taken as double, so a caller's plain 20 is written to the wire as 20.0, and
    // the byte comparisons below rely on that. Both times are converted to UTC here, so callers
    // pass local times.
    return Json{{"product_id", fsProductId(product).toStdString()},
                {"sale_price", salePrice},
                {"discount_percentage", percent},
                {"start_at", toApiUtcString(start).toStdString()},
                {"end_at", toApiUtcString(end).toStdString()},
                {"quantity_limit", limit}};
}

// Fills in just the id and the status and leaves the other fields at their defaults, which is
// enough for comparing lists and texts: fsSale(4) has the id "f4".
FlashSale fsSale(int n, FlashSaleStatus status = FlashSaleStatus::scheduled) {
    FlashSale sale;
    sale.id = QStringLiteral("f%1").arg(n);
    sale.status = status;
    return sale;
}

// Consecutive ids from `first` on: fsSalesFrom(100, 20) gives f100 to f119. Starting each page at
// its own hundred keeps the pages' ids apart.
QList<FlashSale> fsSalesFrom(int first, int count) {
    QList<FlashSale> out;
    for (int i = 0; i < count; ++i) out << fsSale(first + i);
    return out;
}

struct FlashSaleCubitStandin : ::testing::Test {
    // Declared first, so the zone is in force before the other members are built and is given up
    // after they are gone. The UTC texts expected below depend on it.
    testing_support::LocalTimeZone zone{"Asia/Phnom_Penh"};  // UTC+7 all year
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<PromotionRepositoryImpl> repo;
    std::shared_ptr<FlashSaleCubit> cubit;
    // Declared after the cubit and so destroyed before it: the log's context object is gone by the
    // time the fixture lets go of the holder.
    std::unique_ptr<FsStateLog> log;

    void SetUp() override {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        // The client is built on the session object before anyone has signed in. The login then
        // goes through this same client and its result is stored in the shared session, so the
        // repository made afterwards works as the signed-in seller.
        api = std::make_shared<ApiClient>(session, config);
        auth::AuthRepositoryImpl authRepo(api);
        await(session->setAuth(await(authRepo.login({demo::seller().identifier, demo::seller().password,
                                                      demo::storePhnomPenhId()}))));
        repo = std::make_shared<PromotionRepositoryImpl>(api);
        cubit = std::make_shared<FlashSaleCubit>(repo);
        // Attached before any load is started, so the first "loading" is recorded too.
        log = std::make_unique<FsStateLog>(*cubit);
    }
    // `count` more scheduled sales of PP01, straight through the repository.
    void addSales(int count) {
        // Starting a day ahead keeps these sales scheduled for the length of the test. Each one is
        // on its own product, from number 20 on.
        const QDateTime start = QDateTime::currentDateTime().addDays(1);
        for (int i = 0; i < count; ++i) await(repo->createFlashSale(fsWizardBody(20 + i, 1.0, 10.0, start, start.addSecs(3600), 3)));
    }
    // A state of another kind is recorded as a failure and answered with an empty Loaded, so the
    // checks that follow can still read fields instead of following a null pointer.
    const flash_sale_state::Loaded &loaded() {
        static const flash_sale_state::Loaded none;
        const auto *now = cubit->state().asLoaded();
        EXPECT_TRUE(now) << cubit->state().toString().toStdString();
        return now ? *now : none;
    }
    // The body of the latest matching request, or an empty array when none was sent, so a missing
    // request shows up as a failed comparison and not as a crash on last().
    QByteArray lastBody(const QString &method, const QString &suffix) {
        const auto found = testing_support::requestsTo(standin, method, suffix);
        return found.isEmpty() ? QByteArray() : found.last().body;
    }
    // Taken before and after a step, this count shows whether the step made the holder read the
    // list again, which the states alone would not prove.
    int listReads() { return int(testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("/flash-sales")).size()); }
};

TEST_F(FlashSaleCubitStandin, AFullPageHasMoreUntilAnEmptyOneAndTheGroupsKeepListOrder) {
    // Adds 14 to the 6 seeded sales, which makes exactly one full page of 20. A full page can't
    // tell that it is the last one, so hasMore is still true after it.
    addSales(20 - seed::kPhnomPenhFlashSaleCount);
    EXPECT_TRUE(await(cubit->loadFlashSales()));
    EXPECT_EQ(fsKinds(log->states), QStringLiteral("loading, loaded"));
    EXPECT_EQ(loaded().sales.size(), 20);
    EXPECT_EQ(loaded().page, 1);
    EXPECT_TRUE(loaded().hasMore);
    const QList<FlashSale> first = cubit->sales();
    log->take();

    // Page 2 comes back empty. The arguments after the list are page, hasMore and isLoadingMore:
    // first the same list with the loading mark, then hasMore turned off while the page stays at
    // 1, as an empty page adds nothing.
    EXPECT_TRUE(await(cubit->loadMoreFlashSales()));
    EXPECT_EQ(log->take(), (QList<FlashSaleState>{FlashSaleState::loaded(first, 1, true, true),
                                                  FlashSaleState::loaded(first, 1, false, false)}));
    EXPECT_TRUE(await(cubit->loadMoreFlashSales()));  // nothing more to ask
    EXPECT_TRUE(log->states.isEmpty());

    const auto groups = cubit->getSalesByStatus(cubit->sales());
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups.at(0).first, QStringLiteral("Scheduled"));
    EXPECT_EQ(groups.at(1).first, QStringLiteral("Active"));
    EXPECT_EQ(groups.at(2).first, QStringLiteral("Ended"));
    // The 14 added sales and the 2 scheduled ones of the seed, so 16.
    EXPECT_EQ(groups.at(0).second.size(), 20 - seed::kPhnomPenhFlashSaleCount + 2);
    QStringList active, ended;
    for (const auto &sale : groups.at(1).second) active << sale.id;
    for (const auto &sale : groups.at(2).second) ended << sale.id;
    EXPECT_EQ(active, (QStringList{seed::flashSaleSeedId(1), seed::flashSaleSeedId(2)}));
    // The cancelled sale is under "Ended", after the ended one as in the list.
    EXPECT_EQ(ended, (QStringList{seed::flashSaleSeedId(seed::kEndedFlashSale), seed::flashSaleSeedId(seed::kCancelledFlashSale)}));
    EXPECT_EQ(groups.at(2).second.at(1).status, FlashSaleStatus::cancelled);
    // Nothing to group still gives all three.
    const auto none = cubit->getSalesByStatus({});
    ASSERT_EQ(none.size(), 3);
    for (const auto &[name, sales] : none) EXPECT_TRUE(sales.isEmpty()) << name.toStdString();
    EXPECT_TRUE(log->states.isEmpty());  // grouping touches no state
}

TEST_F(FlashSaleCubitStandin, EveryActionsStateSequenceAndTheBodiesThatReachTheServer) {
    ASSERT_TRUE(await(cubit->loadFlashSales()));
    log->take();
    // Searches the holder's current list and returns a copy, so each call sees the list as last
    // reloaded. A sale that isn't listed gives nullopt, which the delete step below relies on.
    const auto find = [&](const QString &id) {
        for (const auto &sale : cubit->sales())
            if (sale.id == id) return std::optional<FlashSale>(sale);
        return std::optional<FlashSale>();
    };

    // A new sale, from 10:00 to 14:00 local time on 1 March 2030, sent in UTC.
    const QDateTime start(QDate(2030, 3, 1), QTime(10, 0), QTimeZone::systemTimeZone());
    await(cubit->createFlashSale(fsWizardBody(12, 1.25, 20, start, start.addSecs(4 * 3600), 5)));  // of its $1.55
    // The closing "loaded" is the reload that follows a successful action. It comes without a
    // "loading" in between, so the list isn't replaced by a loading state.
    EXPECT_EQ(fsKinds(log->take()), QStringLiteral("submitting, success, loaded"));
    // Compared byte for byte, so key order, number format and the milliseconds all count. At
    // UTC+7, 10:00 becomes 03:00Z and the end four hours later becomes 07:00Z.
    EXPECT_EQ(lastBody(QStringLiteral("POST"), QStringLiteral("/flash-sales")),
              QByteArray(R"({"product_id":")") + fsProductId(12).toUtf8() +
                  R"(","sale_price":1.25,"discount_percentage":20.0,"start_at":"2030-03-01T03:00:00.000Z",)"
                  R"("end_at":"2030-03-01T07:00:00.000Z","quantity_limit":5})");
    const FlashSale created = cubit->sales().first();  // newest first
    EXPECT_EQ(created.productId, fsProductId(12));
    EXPECT_FALSE(created.productName.isEmpty());  // the product came embedded
    // QDateTime compares the instant and not the zone, so the local start matches whatever zone
    // the parsed answer carries.
    EXPECT_EQ(created.startAt, start);
    EXPECT_EQ(created.status, FlashSaleStatus::scheduled);
    EXPECT_EQ(cubit->sales().size(), seed::kPhnomPenhFlashSaleCount + 1);

    // The seeded 12.5 % sale, edited to 13 % as the wizard shows and sends it.
    const QString twelveAndAHalf = seed::flashSaleSeedId(3);
    // Makes sure the sale starts out at a half percent. Without this the later check for 13 could
    // pass on a sale that had not changed.
    ASSERT_EQ(find(twelveAndAHalf)->discountPercentage, 12.5);
    await(cubit->updateFlashSale(twelveAndAHalf, fsWizardBody(3, 1.0, 13, start, start.addSecs(7200), 30)));  // of its $1.10
    EXPECT_EQ(fsKinds(log->take()), QStringLiteral("submitting, success, loaded"));
    const QByteArray sent = lastBody(QStringLiteral("PATCH"), QStringLiteral("/flash-sales/") + twelveAndAHalf);
    EXPECT_TRUE(sent.contains(R"("sale_price":1.0,"discount_percentage":13.0,"start_at":"2030-03-01T03:00:00.000Z")")) << sent.toStdString();
    EXPECT_EQ(find(twelveAndAHalf)->discountPercentage, 13.0);
    EXPECT_EQ(find(twelveAndAHalf)->endAt, start.addSecs(7200));

    const QString running = seed::flashSaleSeedId(2);
    // Gives the sale a boost that would run three days on, so that the stop below has something to
    // cut short.
    await(cubit->boostFlashSale(running, 3, 10));
    log->take();
    ASSERT_TRUE(find(running)->boostedUntil);
    // Two days instead of three leaves a day of slack for the time the calls take.
    EXPECT_GT(*find(running)->boostedUntil, QDateTime::currentDateTimeUtc().addDays(2));
    await(cubit->stopFlashSale(running));
    // Stopping the sale ends its boost too: nothing keeps promoting a sale that is over.
    ASSERT_TRUE(find(running)->boostedUntil);
    EXPECT_LE(*find(running)->boostedUntil, QDateTime::currentDateTimeUtc().addSecs(5));
    // Asked as of yesterday, the boost's end would still lie ahead, so the end time alone would
    // call the sale boosted. The answer is false all the same, because the sale is over.
    EXPECT_FALSE(FlashSaleCard::isBoosted(*find(running), QDateTime::currentDateTimeUtc().addDays(-1)));
    const auto stopped = log->take();
    EXPECT_EQ(fsKinds(stopped), QStringLiteral("submitting, stopped, loaded"));
    // Ties the sale carried by the "stopped" state to the one the reload brought, field by field,
    // so listeners get the result of the call and not the copy from before it.
    EXPECT_EQ(std::get<flash_sale_state::Stopped>(stopped.at(1).kind).sale, *find(running));  // the server's copy
    EXPECT_EQ(find(running)->status, FlashSaleStatus::ended);

    const QString upcoming = seed::flashSaleSeedId(4);
    await(cubit->boostFlashSale(upcoming, 5, 40));
    const auto boosted = log->take();
    EXPECT_EQ(fsKinds(boosted), QStringLiteral("submitting, boosted, loaded"));
    EXPECT_EQ(std::get<flash_sale_state::Boosted>(boosted.at(1).kind).sale.boostPriority, 40);
    EXPECT_EQ(lastBody(QStringLiteral("POST"), QStringLiteral("/boost")), R"({"days":5,"priority":40})");
    EXPECT_EQ(find(upcoming)->boostPriority, 40);

    await(cubit->deleteFlashSale(created.id));
    EXPECT_EQ(fsKinds(log->take()), QStringLiteral("submitting, deleted, loaded"));
    EXPECT_EQ(find(created.id), std::nullopt);

    // A refused call ends its sequence with the error; nothing is reloaded.
    const int reads = listReads();
    // 31 days is refused where 5 was accepted above. The "submitting" of each attempt stands
    // between the two errors, so the second one is announced even though the holder is already in
    // an error state.
    await(cubit->boostFlashSale(upcoming, 31, 40));
    const auto refused = log->take();
    EXPECT_EQ(fsKinds(refused), QStringLiteral("submitting, error"));
    EXPECT_FALSE(std::get<flash_sale_state::Error>(refused.at(1).kind).message.isEmpty());
    await(cubit->stopFlashSale(seed::flashSaleSeedId(seed::kCancelledFlashSale)));  // over already
    EXPECT_EQ(fsKinds(log->take()), QStringLiteral("submitting, error"));
    EXPECT_EQ(listReads(), reads);
    // Back to the seeded number: one sale was created and deleted again, and neither refused call
    // changed the list.
    EXPECT_EQ(cubit->sales().size(), seed::kPhnomPenhFlashSaleCount);
}

TEST_F(FlashSaleCubitStandin, AFurtherPageOnlyExtendsTheListItWasAskedFor) {
    // 21 sales in all, so page 1 is full and page 2 holds a single sale. That one sale would give
    // itself away if it were joined to the wrong list.
    addSales(21 - seed::kPhnomPenhFlashSaleCount);
    ASSERT_TRUE(await(cubit->loadFlashSales()));
    log->take();
    standin.holdAnswers(QStringLiteral("/flash-sales"));
    auto more = cubit->loadMoreFlashSales();
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_TRUE(cubit->isLoadingMore());
    auto refresh = cubit->refreshFlashSales();
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 2; }));
    standin.releaseHeldAnswers();  // the further page's answer arrives first
    // A dropped page still counts as a success for its caller, since nothing failed.
    EXPECT_TRUE(await(std::move(more)));
    EXPECT_TRUE(await(std::move(refresh)));
    // Page 2 was asked for a list that the refresh replaced: it is dropped.
    EXPECT_EQ(fsKinds(log->states), QStringLiteral("loaded, loaded"));
    // The first "loaded" was the old list with the loading mark and the second is the refresh. The
    // refresh clears the mark itself, so paging isn't left blocked by the dropped answer.
    EXPECT_EQ(loaded(), (flash_sale_state::Loaded{cubit->sales(), 1, true, false}));
    EXPECT_EQ(cubit->sales().size(), 20);
    EXPECT_FALSE(cubit->isLoadingMore());
    // And the next further page goes on from page 1.
    EXPECT_TRUE(await(cubit->loadMoreFlashSales()));
    EXPECT_EQ(cubit->sales().size(), 21);
    EXPECT_EQ(cubit->currentPage(), 2);
}

TEST_F(FlashSaleCubitStandin, AClosedHolderTouchesNothingAfterALateAnswer) {
    ASSERT_TRUE(await(cubit->loadFlashSales()));
    const QList<FlashSale> shown = cubit->sales();
    log->take();

    standin.holdAnswers(QStringLiteral("/stop"));
    // Two requests are left open, an action and a list read, because they resume at different
    // places: the read would replace the list, and the action would announce "stopped" and then
    // start a reload.
    auto stop = cubit->stopFlashSale(seed::flashSaleSeedId(1));
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    standin.holdAnswers(QStringLiteral("/flash-sales"));
    auto load = cubit->loadFlashSales(true);
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 2; }));
    const auto before = log->take();
    cubit->close();
    const int reads = listReads();
    standin.releaseHeldAnswers();
    // The answer itself is good, but a closed holder reports the load as not done. The stop's task
    // also has to run to its end without throwing.
    EXPECT_FALSE(await(std::move(load)));
    await(std::move(stop));

    EXPECT_EQ(fsKinds(before), QStringLiteral("submitting"));
    EXPECT_TRUE(log->states.isEmpty());
    EXPECT_EQ(cubit->sales(), shown);
    // The state is frozen where close() found it, in the middle of the stop.
    EXPECT_EQ(cubit->state(), FlashSaleState::submitting());
    // The stop went through at the server, but no refresh was asked for after it.
    EXPECT_EQ(listReads(), reads);
}

// Answers as the test scripts them; an unscripted call fails the test.
struct FsScriptedRepository final : PromotionRepository {
    // Called with the page number for each list read. A test may replace it or change what it
    // captures between calls, because the holder shares this same repository object.
    std::function<QList<FlashSale>(int page)> sales;
    QList<int> pagesAsked;

    // Without co_await or co_return these overrides are ordinary functions, so the exception
    // leaves the call itself and not the task.
    QCoro::Task<QList<Coupon>> getCoupons(int, int) override { throw std::logic_error("unscripted"); }
    QCoro::Task<> createCoupon(Coupon) override { throw std::logic_error("unscripted"); }
    QCoro::Task<> updateCoupon(Coupon) override { throw std::logic_error("unscripted"); }
    QCoro::Task<> pauseCoupon(QString) override { throw std::logic_error("unscripted"); }
    QCoro::Task<> resumeCoupon(QString) override { throw std::logic_error("unscripted"); }
    QCoro::Task<> deleteCoupon(QString) override { throw std::logic_error("unscripted"); }
    QCoro::Task<QStringList> bulkGenerateCoupons(JsonValue) override { throw std::logic_error("unscripted"); }
    QCoro::Task<CouponAnalytics> getCouponAnalytics(QString) override { throw std::logic_error("unscripted"); }
    QCoro::Task<QList<FlashSale>> getFlashSales(int page, int) override {
        // Noted before the script runs, so a read that fails is counted as well. The co_return
        // makes this one a coroutine: what the script throws is kept in the task and comes out
        // where the holder awaits it, as a failed request would.
        pagesAsked << page;
        if (!sales) throw std::logic_error("unscripted getFlashSales");
        co_return sales(page);
    }
    QCoro::Task<FlashSale> createFlashSale(JsonValue) override { throw std::logic_error("unscripted"); }
    QCoro::Task<FlashSale> updateFlashSale(QString, JsonValue) override { throw std::logic_error("unscripted"); }
    QCoro::Task<FlashSale> stopFlashSale(QString) override { throw std::logic_error("unscripted"); }
    QCoro::Task<FlashSale> boostFlashSale(QString, int, int) override { throw std::logic_error("unscripted"); }
    QCoro::Task<> deleteFlashSale(QString) override { throw std::logic_error("unscripted"); }
    QCoro::Task<FlashSaleAnalytics> getFlashSaleAnalytics(QString) override { throw std::logic_error("unscripted"); }
    QCoro::Task<PromotionTotals> getPromotionCounts() override { throw std::logic_error("unscripted"); }
};

struct FlashSaleCubitScripted : ::testing::Test {
    // The order of these three members matters, since each initialiser uses the one before it: the
    // cubit takes the repository and the log listens to the cubit.
    std::shared_ptr<FsScriptedRepository> repo = std::make_shared<FsScriptedRepository>();
    std::shared_ptr<FlashSaleCubit> cubit = std::make_shared<FlashSaleCubit>(repo);
    FsStateLog log{*cubit};
};

TEST_F(FlashSaleCubitScripted, AnEmptyStoreLoadsToAnEmptyList) {
    repo->sales = [](int) { return QList<FlashSale>{}; };
    EXPECT_TRUE(await(cubit->loadFlashSales()));
    EXPECT_EQ(log.take(), (QList<FlashSaleState>{FlashSaleState::loading(), FlashSaleState::loaded({}, 1, false, false)}));
    EXPECT_TRUE(await(cubit->loadMoreFlashSales()));  // no more to ask
    // The second call reported success without reaching the repository, as a short first page has
    // already settled that there is no more.
    EXPECT_EQ(repo->pagesAsked, (QList<int>{1}));
}

TEST_F(FlashSaleCubitScripted, TheRetryAfterAFailureStartsAgainAtPageOne) {
    // Captured by reference, so flipping it changes how the next read answers without a new
    // script.
    bool failing = false;
    repo->sales = [&](int page) {
        if (failing) throw ServerException(QStringLiteral("down"));
        // Each page is full, so hasMore stays true however far the paging goes, and its ids tell
        // which page a sale came from.
        return fsSalesFrom(page * 100, 20);
    };
    ASSERT_TRUE(await(cubit->loadFlashSales()));
    ASSERT_TRUE(await(cubit->loadMoreFlashSales()));
    ASSERT_TRUE(await(cubit->loadMoreFlashSales()));
    const QList<FlashSale> threePages = fsSalesFrom(100, 20) + fsSalesFrom(200, 20) + fsSalesFrom(300, 20);
    ASSERT_EQ(cubit->sales(), threePages);
    log.take();

    // A failed further page keeps the list, then says what went wrong.
    failing = true;
    EXPECT_FALSE(await(cubit->loadMoreFlashSales()));
    const auto failed = log.take();
    ASSERT_EQ(failed.size(), 3);
    // In order: the loading mark goes on, it comes off again with the page and hasMore as they
    // were, and then the error follows. The middle state matters because an error carries no list
    // for a listener to show.
    EXPECT_EQ(failed.at(0), FlashSaleState::loaded(threePages, 3, true, true));
    EXPECT_EQ(failed.at(1), FlashSaleState::loaded(threePages, 3, true, false));
    EXPECT_TRUE(failed.at(2).is<flash_sale_state::Error>());
    EXPECT_FALSE(cubit->isLoadingMore());
    // A failed reload keeps the list and the page too.
    EXPECT_FALSE(await(cubit->loadFlashSales()));
    EXPECT_TRUE(log.take().isEmpty());  // the same error again is no new state
    EXPECT_TRUE(cubit->state().is<flash_sale_state::Error>());
    EXPECT_EQ(cubit->sales(), threePages);
    EXPECT_EQ(cubit->currentPage(), 3);

    // The tab's retry: page 1 again, not the third page alone in place of all three.
    failing = false;
    repo->pagesAsked.clear();
    EXPECT_TRUE(await(cubit->retryFlashSales()));
    // Asking again for the current page, 3, would have brought f300 to f319 and put them in place
    // of all sixty sales.
    EXPECT_EQ(repo->pagesAsked, (QList<int>{1}));
    EXPECT_EQ(log.take(), (QList<FlashSaleState>{FlashSaleState::loaded(fsSalesFrom(100, 20), 1, true, false)}));
    // From there the paging goes on as before, even out of an error state.
    failing = true;
    EXPECT_FALSE(await(cubit->loadMoreFlashSales()));
    failing = false;
    // The failed attempt did not move the page on, so page 2 is asked for again and joined once:
    // 40 sales and not a gap.
    EXPECT_TRUE(await(cubit->loadMoreFlashSales()));
    EXPECT_EQ(cubit->sales(), fsSalesFrom(100, 20) + fsSalesFrom(200, 20));
    EXPECT_EQ(cubit->currentPage(), 2);
}

TEST(FlashSaleStateText, KindsAndFields) {
    EXPECT_EQ(FlashSaleState::deleted().toString(), QStringLiteral("FlashSaleState.deleted()"));
    // Sales are printed by id alone, which keeps failure messages readable with a full page in the
    // state.
    EXPECT_EQ(FlashSaleState::loaded(fsSalesFrom(1, 2), 3, false, true).toString(),
              QStringLiteral("FlashSaleState.loaded(sales: [f1, f2], page: 3, hasMore: false, isLoadingMore: true)"));
    EXPECT_EQ(FlashSaleState::stopped(fsSale(4, FlashSaleStatus::ended)).toString(),
              QStringLiteral("FlashSaleState.stopped(sale: FlashSale(id: f4, status: FlashSaleStatus.ended))"));
    // Both states carry the same sale, so they differ by kind alone. The next line checks the same
    // for kinds that carry nothing.
    EXPECT_NE(FlashSaleState::stopped(fsSale(1)), FlashSaleState::boosted(fsSale(1)));
    EXPECT_NE(FlashSaleState::success(), FlashSaleState::deleted());
}

} // namespace flash_sale_cubit_test
