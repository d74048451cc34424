#include "backend.h"
#include "core/i18n/i18n.h"
#include "feature/uom/presentation/unit_management_cubit.h"
#include "store/document_store.h"
#include "marketplace_server.h"
#include "uom_fixture.h"

#include <QCoreApplication>

using namespace uom;
using testing_support::await;
using testing_support::waitUntil;
using uom_testing::unitId;

namespace {

// What each emission said, in order.
struct Emission {
    bool loading;
    std::optional<QString> error;
    std::optional<QString> success;
    // Size of the whole list, whatever filter is set.
    int units;
};

// Ties one cubit to a recording listener. The base supplies the server and repo, the repository
// handed to the cubit, whose counters and switches the tests use to watch, fail or hold its loads.
class UnitCubitTest : public uom_testing::UomStandinTest {
protected:
    // Returns while the first load is still running. A test that needs the list at hand takes
    // built() instead.
    std::shared_ptr<UnitManagementCubit> build() {
        cubit = std::make_shared<UnitManagementCubit>(repo);
        cubit->listen(&context, [this](const UnitManagementState &, const UnitManagementState &now) {
            emissions.push_back({now.loading, now.error, now.successMessage, int(now.units.size())});
        });
        return cubit;
    }
    std::shared_ptr<UnitManagementCubit> built() {
        build();
        // Waiting for units as well as for the end of loading tells a good load from a failed one,
        // which would also end loading but leave the list empty.
        EXPECT_TRUE(waitUntil([&] { return !cubit->state().loading && !cubit->state().units.isEmpty(); }));
        // Drops what the first load emitted, so indexes and counts in the tests start at their own
        // first action.
        emissions.clear();
        return cubit;
    }
    void TearDown() override {
        // Closed before the base tears down its part. The pointer is null when a test never built
        // a cubit.
        if (cubit) cubit->close();
        UomStandinTest::TearDown();
    }
    QStringList codes() const {
        QStringList out;
        for (const Unit &unit : cubit->state().units) out << unit.code;
        return out;
    }

    QObject context;
    std::shared_ptr<UnitManagementCubit> cubit;
    // Members are destroyed in reverse order, so this vector goes before the cubit that feeds it.
    // Closing the cubit in TearDown comes earlier than both.
    std::vector<Emission> emissions;
};

TEST_F(UnitCubitTest, LoadsGlobalThenCustomUnitsWithTheirCountsOnConstruction) {
    build();
    EXPECT_TRUE(cubit->state().loading);  // the load starts at once
    ASSERT_TRUE(waitUntil([&] { return !cubit->state().loading; }));
    const auto gets = standin.requests();
    int unitGets = 0;
    for (const auto &request : gets) {
        // Other requests may have been recorded as well, so only the GETs for the unit list are
        // counted.
        if (request.method != QLatin1String("GET") || !request.path.endsWith(QLatin1String("units"))) continue;
        ++unitGets;
        EXPECT_EQ(request.query.query(QUrl::FullyEncoded), QStringLiteral("include_global=true"));
    }
    EXPECT_EQ(unitGets, 1);
    // Order is part of the check: the first five codes are the global units and the last four the
    // store's own, which agrees with the counts below.
    EXPECT_EQ(codes(), (QStringList{"KG", "G", "L", "PCS", "BOX", "DZN", "SACK", "BDL", "CUP"}));
    const auto &state = cubit->state();
    EXPECT_EQ(state.globalCount(), 5);
    EXPECT_EQ(state.customCount(), 4);
    EXPECT_EQ(state.units.at(0).nameKm, QStringLiteral("គីឡូក្រាម"));
    EXPECT_EQ(state.units.at(0).conversionRate, 1000.0);
    EXPECT_EQ(state.units.at(3).productCount, 10);  // pieces
    EXPECT_EQ(state.units.at(5).productCount, 3);   // dozens
    EXPECT_EQ(state.units.at(6).productCount, 1);
    EXPECT_EQ(state.units.at(8).nameKm, std::nullopt);
    ASSERT_EQ(emissions.size(), 1u);  // the loading state came before the listener
    EXPECT_FALSE(emissions[0].loading);
    EXPECT_FALSE(emissions[0].error);
}

TEST_F(UnitCubitTest, LocalChangesEmitEveryTimeAndNeverCallTheServer) {
    built();
    const int calls = repo->loadCalls;
    cubit->setFilter(UnitFilter::custom);
    cubit->setFilter(UnitFilter::custom);  // equal states are delivered too
    cubit->setTypeFilter(UnitType::weight);
    cubit->search(QStringLiteral("Sack "));
    // Two filter calls, one type filter and one search make four, although the second filter call
    // changed nothing.
    EXPECT_EQ(emissions.size(), 4u);
    EXPECT_EQ(cubit->state().searchQuery, QStringLiteral("Sack "));
    EXPECT_TRUE(cubit->state().filteredUnits().isEmpty());  // not trimmed: "sack " is in no field
    cubit->search(QStringLiteral("sa"));
    // Custom, weight and "sa" apply together, and the match ignores case: "sa" finds SACK.
    ASSERT_EQ(cubit->state().filteredUnits().size(), 1);
    EXPECT_EQ(cubit->state().filteredUnits().first().code, QStringLiteral("SACK"));
    cubit->setTypeFilter(std::nullopt);
    cubit->clearMessages();
    // The second search, the removed type filter and clearMessages bring four to seven.
    // clearMessages emits even though there was no message.
    EXPECT_EQ(emissions.size(), 7u);
    EXPECT_EQ(repo->loadCalls, calls);
}

TEST_F(UnitCubitTest, CreateUpdateAndDeleteReloadThenConfirm) {
    built();
    // Holds a function rather than a started task, so a step begins only when the loop reaches it.
    // That lets the update and the delete read createdId after the create has filled it in.
    struct Step {
        const char *what;
        std::function<QCoro::Task<bool>()> run;
        const char *message;
        int unitsAfter;
    };
    QString createdId;
    const std::vector<Step> steps{
        {"create",
         [&] { return cubit->createUnit(Json{{"name", "Tael"}, {"code", "TAEL"}, {"symbol", "tl"}, {"unit_type", "weight"}}); },
         "Unit created successfully", 10},
        {"update", [&] { return cubit->updateUnit(createdId, Json{{"name", "Tael (Khmer)"}, {"symbol", "tl"}, {"unit_type", "weight"}}); },
         "Unit updated successfully", 10},
        {"delete", [&] { return cubit->deleteUnit(createdId); }, "Unit deleted", 9},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        emissions.clear();
        EXPECT_TRUE(await(step.run()));
        // loading, the reloaded list (loading false), the confirmation
        ASSERT_EQ(emissions.size(), 3u);
        EXPECT_TRUE(emissions[0].loading);
        // The list goes from 9 to 10 with the create, stays at 10 through the update and is back
        // at 9 after the delete.
        EXPECT_EQ(emissions[1].units, step.unitsAfter);
        EXPECT_FALSE(emissions[1].success);
        EXPECT_FALSE(emissions[2].loading);
        EXPECT_EQ(emissions[2].success, QString::fromUtf8(step.message));
        EXPECT_FALSE(emissions[2].error);
        // Runs once, after the create, when the new unit is expected at the end of the list. Later
        // steps find the id set and leave it alone.
        if (createdId.isEmpty()) createdId = cubit->state().units.last().id;
    }
    cubit->clearMessages();
    EXPECT_FALSE(cubit->state().successMessage);
    EXPECT_EQ(codes().size(), 9);
}

// A refused write ends after two emissions instead of three: there is nothing to reload, so the
// error follows the loading state directly.
TEST_F(UnitCubitTest, RefusedWritesKeepTheListAndCarryTheServersReason) {
    built();
    const auto before = cubit->state().units;
    struct Refusal {
        const char *what;
        std::function<QCoro::Task<bool>()> run;
        const char *reason;
    };
    // The reasons are the server's own sentences, passed on word for word. The last one counts
    // products, and the dozen is used by 3.
    const std::vector<Refusal> refusals{
        {"codeTakenByAGlobalUnit",
         [&] { return cubit->createUnit(Json{{"name", "Kilo"}, {"code", "KG"}, {"symbol", "k"}, {"unit_type", "weight"}}); },
         "The code KG is already used in this store"},
        {"updateGlobal", [&] { return cubit->updateUnit(unitId(0, standin::seed::kUnitKilogram), Json{{"name", "Kilo"}, {"symbol", "kg"}}); },
         "Global units cannot be changed"},
        {"deleteGlobal", [&] { return cubit->deleteUnit(unitId(0, standin::seed::kUnitKilogram)); }, "Global units cannot be deleted"},
        {"deleteInUse", [&] { return cubit->deleteUnit(unitId(1, standin::seed::kUnitDozen)); }, "The unit is used by 3 products"},
    };
    for (const auto &refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        emissions.clear();
        const int loads = repo->loadCalls;
        EXPECT_FALSE(await(refusal.run()));
        ASSERT_EQ(emissions.size(), 2u);
        EXPECT_TRUE(emissions[0].loading);
        EXPECT_FALSE(emissions[1].loading);
        EXPECT_EQ(emissions[1].error, QString::fromUtf8(refusal.reason));
        EXPECT_EQ(repo->loadCalls, loads);  // no reload after a refusal
        EXPECT_EQ(cubit->state().units, before);
    }
}

TEST_F(UnitCubitTest, AReloadFailingAfterACreateShowsItsErrorThenTheConfirmation) {
    built();
    // Makes the cubit's next load fail, which here is the reload after the create. The create
    // itself reaches the server.
    repo->failNextLoads = 1;
    EXPECT_TRUE(await(cubit->createUnit(Json{{"name", "Tael"}, {"code", "TAEL"}, {"symbol", "tl"}, {"unit_type", "weight"}})));
    ASSERT_EQ(emissions.size(), 3u);
    EXPECT_FALSE(emissions[1].loading);
    EXPECT_TRUE(emissions[1].error);
    EXPECT_FALSE(emissions[1].error->isEmpty());
    EXPECT_EQ(emissions[2].success, QStringLiteral("Unit created successfully"));
    // The confirmation replaces the reload's error, so the two appear one after the other and not
    // in one state.
    EXPECT_FALSE(emissions[2].error);
    EXPECT_EQ(cubit->state().units.size(), 9);  // the new unit shows with the next load
    await(cubit->load());
    EXPECT_EQ(cubit->state().units.size(), 10);
}

TEST_F(UnitCubitTest, AFailedLoadKeepsTheListAndTheFilters) {
    built();
    // Set to something other than the default, so that a state rebuilt from scratch by the failed
    // load would be noticed.
    cubit->setFilter(UnitFilter::global);
    repo->failNextLoads = 1;
    await(cubit->load());
    EXPECT_EQ(cubit->state().units.size(), 9);
    EXPECT_EQ(cubit->state().filter, UnitFilter::global);
    EXPECT_FALSE(cubit->state().loading);
    EXPECT_TRUE(cubit->state().error);
}

TEST_F(UnitCubitTest, AnUnreadableListFailsWithTheGenericText) {
    // One unit whose global flag is a text spoils the whole answer.
    auto &server = standin.server();
    // Has to happen before build(), since constructing the cubit already starts the load.
    server.backend().documents().update(QStringLiteral("units"), unitId(1, standin::seed::kUnitCup), {{"is_global", "true"}});
    build();
    // Waits only for loading to end. built() would also wait for units, and here none arrive.
    ASSERT_TRUE(waitUntil([&] { return !cubit->state().loading; }));
    EXPECT_TRUE(cubit->state().units.isEmpty());
    ASSERT_TRUE(cubit->state().error);
    EXPECT_EQ(*cubit->state().error, i18n(QStringLiteral("error.generic")));
}

// The stand-in stored the unit but answered without it: the form must not offer a retry that
// would make a second unit.
TEST_F(UnitCubitTest, AnAcceptedWriteAnsweredWithoutTheUnitCountsAsSaved) {
    built();
    // Two answers go without data, one for the create and one for the update. The lists loaded
    // after them still arrive complete.
    answerWithoutData(2);
    const Json body{{"name", "Tael"}, {"code", "TAEL"}, {"symbol", "tl"}, {"unit_type", "weight"}};
    EXPECT_TRUE(await(cubit->createUnit(body)));
    EXPECT_EQ(cubit->state().successMessage, QStringLiteral("Unit created successfully"));
    // The write's answer had no unit in it, so the entry seen here comes from the reload.
    EXPECT_EQ(codes().count(QStringLiteral("TAEL")), 1);
    const QString id = cubit->state().units.last().id;
    EXPECT_TRUE(await(cubit->updateUnit(id, Json{{"name", "Tael (gold)"}, {"symbol", "tl"}, {"unit_type", "weight"}})));
    EXPECT_EQ(cubit->state().units.last().name, QStringLiteral("Tael (gold)"));
    // A second press with the same code is refused by the server instead of storing another unit.
    EXPECT_FALSE(await(cubit->createUnit(body)));
    EXPECT_EQ(codes().count(QStringLiteral("TAEL")), 1);
}

TEST_F(UnitCubitTest, OverlappingLoadsKeepTheNewestRequestsList) {
    built();
    repo->holdLoads = true;
    // QCoro tasks start running when called. The load therefore proceeds to the held repository
    // call, and its result is collected later with await.
    auto older = cubit->load();
    ASSERT_TRUE(waitUntil([&] { return repo->heldCount() == 1; }));
    // The server changes between the two requests: only the newer list has the new unit.
    await(real->createUnit(Json{{"name", "Tael"}, {"code", "TAEL"}, {"symbol", "tl"}, {"unit_type", "weight"}}));
    auto newer = cubit->load(true);
    // Two held calls prove that the second load was sent on its own and not merged with the first.
    ASSERT_TRUE(waitUntil([&] { return repo->heldCount() == 2; }));
    // Released in reverse: index 1 is the newer request, and its list of 10 arrives first. The
    // older list, released afterwards, must not overwrite it.
    repo->release(1);
    await(std::move(newer));
    EXPECT_EQ(cubit->state().units.size(), 10);
    repo->release(0);
    await(std::move(older));
    EXPECT_EQ(cubit->state().units.size(), 10);  // the older answer is dropped
    EXPECT_FALSE(cubit->state().loading);
}

} // namespace
