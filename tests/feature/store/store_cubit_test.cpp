// The store settings state holder: the state sequences of a load and a save, against the stand-in.
#include "feature/store/data/repositories/store_repository_impl.h"
#include "feature/store/presentation/store_cubit.h"
#include "store_standin_session.h"

#include <nlohmann/json.hpp>

#include <QObject>

#include <gtest/gtest.h>

namespace store_cubit_test {

using namespace store;
using testing_support::await;
namespace demo = testing_support::demo;

struct StoreStateLog {
    QObject context;
    QList<StoreState> states;
    explicit StoreStateLog(StoreCubit &cubit) {
        // The lambda holds this; the QObject member keeps the log from being copied or moved away
        // from that address.
        cubit.listen(&context, [this](const StoreState &, const StoreState &now) { states << now; });
    }
    QString kinds() const {
        QStringList out;
        // For "StoreState.error(message: ...)" the section before the first bracket is
        // "StoreState.error", and mid() drops the prefix, which leaves "error".
        for (const auto &s : states) out << toString(s).section(u'(', 0, 0).mid(QStringLiteral("StoreState.").size());
        return out.join(QStringLiteral(", "));
    }
};

struct StoreCubitStandin : ::testing::Test, store_test_support::StoreStandinSession {
    std::shared_ptr<StoreCubit> cubit = std::make_shared<StoreCubit>(std::make_shared<StoreRepositoryImpl>(api));
    void SetUp() override { signInAs(demo::seller(), demo::storePhnomPenhId()); }
    // Active is the status with which the saves here are accepted; tests pass pending to have the
    // server refuse one.
    UpdateStorePayload named(const QString &name, std::optional<Status> status = Status::active) {
        UpdateStorePayload p;
        p.name = name;
        p.status = status;
        return p;
    }
};

TEST_F(StoreCubitStandin, LoadGivesTheStoreWithItsKycOrWithout) {
    StoreStateLog log(*cubit);
    await(cubit->loadStore(demo::storePhnomPenhId()));
    EXPECT_EQ(log.kinds(), QStringLiteral("loading, loaded"));
    const auto *loaded = std::get_if<StoreLoaded>(&cubit->state());
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(loaded->kycStatus);
    EXPECT_EQ(loaded->kycStatus->status, KYCStatus::approved);

    signInAs(demo::seller(), demo::storeSiemReapId());  // no KYC record: 404
    await(cubit->loadStore(demo::storeSiemReapId()));
    // The pointer leads into the cubit's own state, so it is fetched again after the second load.
    loaded = std::get_if<StoreLoaded>(&cubit->state());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->store.code, QStringLiteral("SR01"));
    EXPECT_FALSE(loaded->kycStatus);
}

TEST_F(StoreCubitStandin, FailedStoreReadEndsInErrorWithItsText) {
    StoreStateLog log(*cubit);
    await(cubit->loadStore(demo::storeBattambangId()));  // not the caller's store
    EXPECT_EQ(log.kinds(), QStringLiteral("loading, error"));
    const auto *error = std::get_if<StoreError>(&cubit->state());
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->message.isEmpty());
    EXPECT_TRUE(toString(cubit->state()).startsWith(QStringLiteral("StoreState.error(message: ")));
}

TEST_F(StoreCubitStandin, SaveSequencesFromLoadedAndFromNothing) {
    await(cubit->loadStore(demo::storePhnomPenhId()));
    const auto before = std::get<StoreLoaded>(cubit->state());
    // Built after the load, so it holds the states of the save alone.
    StoreStateLog log(*cubit);
    await(cubit->updateStore(demo::storePhnomPenhId(), named(QStringLiteral("Renamed"))));
    EXPECT_EQ(log.kinds(), QStringLiteral("updating, updated"));
    // While the save runs, the state still carries the record from before it.
    EXPECT_EQ(std::get<StoreUpdating>(log.states.at(0)).store, before.store);
    const auto updated = std::get<StoreUpdated>(cubit->state());
    EXPECT_EQ(updated.store.name, QStringLiteral("Renamed"));
    EXPECT_EQ(updated.kycStatus, before.kycStatus);  // kept, not read again
    cubit->acknowledgeUpdate();
    EXPECT_EQ(cubit->state(), StoreState(StoreLoaded{updated.store, updated.kycStatus}));
    cubit->acknowledgeUpdate();  // nothing to acknowledge
    // These are updating, updated and the loaded state of the first acknowledgement; the second
    // call added none.
    EXPECT_EQ(log.states.size(), 3);

    // A cubit that has loaded nothing has no record to show during the save, so it reports loading
    // in place of updating, and its result has no KYC status to carry over.
    auto fresh = std::make_shared<StoreCubit>(std::make_shared<StoreRepositoryImpl>(api));
    StoreStateLog freshLog(*fresh);
    await(fresh->updateStore(demo::storePhnomPenhId(), named(QStringLiteral("Again"))));
    EXPECT_EQ(freshLog.kinds(), QStringLiteral("loading, updated"));
    EXPECT_FALSE(std::get<StoreUpdated>(fresh->state()).kycStatus);
}

TEST_F(StoreCubitStandin, FailedSaveRestoresTheRecordBeforeTheError) {
    await(cubit->loadStore(demo::storePhnomPenhId()));
    const auto before = std::get<StoreLoaded>(cubit->state());
    StoreStateLog log(*cubit);
    await(cubit->updateStore(demo::storePhnomPenhId(), named(QStringLiteral("x"), Status::pending)));  // 422
    // The old record is emitted again before the error, so a listener gets back what it showed
    // before the save and ends on the failure.
    EXPECT_EQ(log.kinds(), QStringLiteral("updating, loaded, error"));
    EXPECT_EQ(log.states.at(1), StoreState(before));

    auto fresh = std::make_shared<StoreCubit>(std::make_shared<StoreRepositoryImpl>(api));
    StoreStateLog freshLog(*fresh);
    // With nothing loaded there is no record to restore, and loading is followed by the error at
    // once.
    await(fresh->updateStore(demo::storePhnomPenhId(), named(QStringLiteral("x"), Status::pending)));
    EXPECT_EQ(freshLog.kinds(), QStringLiteral("loading, error"));
}

TEST_F(StoreCubitStandin, ClosedHolderEmitsNothingMore) {
    StoreStateLog log(*cubit);
    // The loading state is already out when loadStore returns; the answer comes after close() and
    // adds nothing.
    auto loading = cubit->loadStore(demo::storePhnomPenhId());
    cubit->close();
    // Awaited all the same, so that the load has run to its end before the log is read.
    await(std::move(loading));
    EXPECT_EQ(log.kinds(), QStringLiteral("loading"));
}

} // namespace store_cubit_test
