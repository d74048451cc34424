// The Bakong accounts holder against the stand-in: the per-account checks and their generations,
// the password window on an injected clock, and the changes it guards.
#include "feature/store/data/repositories/store_bakong_repository_impl.h"
#include "feature/store/presentation/bakong_accounts_cubit.h"
#include "backend.h"
#include "marketplace_server.h"
#include "seed/store_seed.h"
#include "store/document_store.h"
#include "store_standin_session.h"

#include <nlohmann/json.hpp>

#include <QObject>

#include <gtest/gtest.h>

namespace bakong_accounts_cubit_test {

using namespace store;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;
using V = BakongAccountVerificationStatus;

struct BakongStateLog {
    QObject context;
    QList<BakongAccountsState> states;
    explicit BakongStateLog(BakongAccountsCubit &cubit) {
        // The listener keeps a pointer to this log, so the log must stay where it was built; its
        // QObject member already rules out copying or moving it.
        cubit.listen(&context, [this](const BakongAccountsState &, const BakongAccountsState &now) { states << now; });
    }
};

QList<V> checksOf(const BakongAccountsState &state) {
    QList<V> out;
    for (const auto &item : state.accounts) out << item.verificationStatus;
    return out;
}

struct BakongCubitStandin : ::testing::Test, store_test_support::StoreStandinSession {
    QDateTime clock = QDateTime::currentDateTimeUtc();
    std::shared_ptr<BakongAccountsCubit> cubit;
    void SetUp() override {
        signInAs(demo::seller(), demo::storePhnomPenhId());
        // The clock function reads the fixture's field at each call, so assigning to clock in a
        // test changes the cubit's time at once.
        cubit = std::make_shared<BakongAccountsCubit>(std::make_shared<StoreBakongRepositoryImpl>(api), authRepo,
                                                      [this] { return clock; });
    }
    // Closing drops checks still under way before the session goes. One test closes the cubit
    // itself, so a second close has to be harmless.
    void TearDown() override { cubit->close(); }
    // True as soon as no account is being checked, which includes an empty list, so it means
    // something only after load().
    bool checksSettled() {
        for (const auto &item : cubit->state().accounts)
            if (item.verificationStatus == V::verifying) return false;
        return true;
    }
    StoreBakongAccountUpdateBody renameTo(const QString &accountId) {
        StoreBakongAccountUpdateBody body;
        body.accountId = accountId;
        body.email = QStringLiteral("sokha@orvane.test");
        return body;
    }
    // The spaces around the password are deliberate: sign-in uses it without them, so the window
    // opens only if the cubit trims its input.
    void openWindow() { await(cubit->verifyPasswordForSensitiveOps(QStringLiteral("  ") + demo::seller().password + QStringLiteral(" "))); }
};

TEST_F(BakongCubitStandin, LoadThenEveryAccountIsCheckedInTurn) {
    BakongStateLog log(*cubit);
    await(cubit->load());
    ASSERT_GE(log.states.size(), 2);
    EXPECT_EQ(log.states.at(0).status, BakongAccountsStatus::loading);
    EXPECT_EQ(log.states.at(1).status, BakongAccountsStatus::loaded);
    // All three accounts show as being checked from the first loaded state, although the requests
    // go out one after another.
    EXPECT_EQ(checksOf(log.states.at(1)), (QList<V>{V::verifying, V::verifying, V::verifying}));
    ASSERT_TRUE(waitUntil([this] { return checksSettled(); }));
    EXPECT_EQ(checksOf(cubit->state()), (QList<V>{V::verified, V::verified, V::failed}));
    EXPECT_EQ(cubit->state().accounts.at(2).verificationError, QStringLiteral("Bakong account not found"));
    // Two list states, then one change per check: setting a fresh item to verifying announces nothing.
    EXPECT_EQ(log.states.size(), 5);
    // One request per account, so no check was repeated or skipped.
    EXPECT_EQ(testing_support::requestsTo(standin, QStringLiteral("POST"), QStringLiteral("bakong/verify")).size(), 3);
}

TEST_F(BakongCubitStandin, ARecheckDropsThePassUnderWayAndClosingDropsEverything) {
    // Answers are held back at the server, which freezes the pass at its first account and makes
    // the overlap below certain instead of a matter of timing.
    standin.holdAnswers(QStringLiteral("bakong/verify"));
    await(cubit->load());
    ASSERT_TRUE(waitUntil([this] { return standin.heldAnswerCount() == 1; }));  // the pass checks account 1
    auto recheck = cubit->verifyAccount(standin::seed::bakongAccountSeedId(3));
    ASSERT_TRUE(waitUntil([this] { return standin.heldAnswerCount() == 2; }));
    standin.releaseHeldAnswers();
    await(std::move(recheck));
    // The condition is never true, so this only keeps the event loop running for 100 ms, giving
    // the replaced pass time to make any change it still would.
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    // Account 1 did get its answer, but the recheck made that pass outdated, so the result is
    // dropped and the pass does not go on to account 2. Only the rechecked account 3 has a result.
    EXPECT_EQ(checksOf(cubit->state()), (QList<V>{V::verifying, V::verifying, V::failed}));

    standin.holdAnswers(QStringLiteral("bakong/verify"));
    auto again = cubit->verifyAccount(standin::seed::bakongAccountSeedId(1));
    ASSERT_TRUE(waitUntil([this] { return standin.heldAnswerCount() == 1; }));
    // The log starts after the recheck has begun, so any entry would have to come from closing or
    // from the late answer.
    BakongStateLog log(*cubit);
    cubit->close();
    standin.releaseHeldAnswers();
    // The pending call must still finish normally after the close instead of hanging or throwing.
    await(std::move(again));
    EXPECT_TRUE(log.states.isEmpty());
}

TEST_F(BakongCubitStandin, FailedLoadKeepsTheListAndShowsTheError) {
    await(cubit->load());
    const auto before = cubit->state().accounts;
    standin.server().backend().documents().create(standin::seed::kBakongAccounts,  // unreadable: the list read fails
                                                  {{"store_id", demo::storePhnomPenhId().toStdString()}, {"account_id", "a@b"},
                                                   {"email", "e@f"}, {"status", "active"}, {"currency", "EUR"}, {"is_default", false}});
    await(cubit->load());
    // A failed reload goes back to loaded, not to an error state: the old accounts stay on screen
    // with the message beside them.
    EXPECT_EQ(cubit->state().status, BakongAccountsStatus::loaded);
    EXPECT_TRUE(cubit->state().errorMessage);
    EXPECT_EQ(cubit->state().accounts.size(), before.size());
}

TEST_F(BakongCubitStandin, PasswordWindowOnTheInjectedClock) {
    await(cubit->load());
    // No window: refused before anything is sent, nothing announced.
    BakongStateLog log(*cubit);
    try {
        await(cubit->updateAccount(standin::seed::bakongAccountSeedId(1), renameTo(QStringLiteral("x@aclb"))));
        FAIL();
    } catch (const BakongAccountsFailure &e) {
        EXPECT_STREQ(e.what(), "Password verification required");
    }
    // Trimming leaves five characters, and the cubit refuses these itself, as the request count of
    // 0 below confirms.
    EXPECT_THROW(await(cubit->verifyPasswordForSensitiveOps(QStringLiteral("  12345  "))), BakongAccountsFailure);
    EXPECT_TRUE(log.states.isEmpty());
    EXPECT_EQ(standin.requestCount(QStringLiteral("auth/verify-password")), 0);

    openWindow();
    EXPECT_EQ(lastBody(QStringLiteral("POST"), QStringLiteral("auth/verify-password")),
              QByteArray("{\"password\":\"") + demo::seller().password.toUtf8() + "\"}");  // trimmed
    ASSERT_TRUE(cubit->state().sensitiveVerifiedUntil);
    EXPECT_TRUE(cubit->canRevealAccountIds());
    // At the end instant ids are masked, yet a change still passes; it closes the window.
    clock = *cubit->state().sensitiveVerifiedUntil;
    EXPECT_FALSE(cubit->canRevealAccountIds());
    await(cubit->updateAccount(standin::seed::bakongAccountSeedId(1), renameTo(QStringLiteral("renamed@aclb"))));
    EXPECT_FALSE(cubit->state().sensitiveVerifiedUntil);
    EXPECT_EQ(cubit->state().accounts.at(0).account.accountId, QStringLiteral("renamed@aclb"));

    openWindow();
    // One millisecond past the end is enough to refuse the change.
    clock = cubit->state().sensitiveVerifiedUntil->addMSecs(1);
    EXPECT_THROW(await(cubit->deleteAccount(standin::seed::bakongAccountSeedId(2))), BakongAccountsFailure);
}

TEST_F(BakongCubitStandin, WindowEndsByTimerWithoutAnyOtherChange) {
    // The server grants five minutes; the clock stands 300 ms before that end.
    clock = QDateTime::currentDateTimeUtc().addSecs(5 * 60).addMSecs(-300);
    openWindow();
    ASSERT_TRUE(cubit->canRevealAccountIds());
    // The injected clock stands still, so it is moved past the end by hand; otherwise the window
    // would still be open by that clock when the timer fires.
    clock = cubit->state().sensitiveVerifiedUntil->addMSecs(1);
    ASSERT_TRUE(waitUntil([this] { return !cubit->state().sensitiveVerifiedUntil; }, std::chrono::seconds(5)));
}

TEST_F(BakongCubitStandin, ServerRefusalsKeepTheWindowAndReachTheCaller) {
    await(cubit->load());
    try {
        await(cubit->verifyPasswordForSensitiveOps(QStringLiteral("wrong-password")));
        FAIL();
    } catch (const BakongAccountsFailure &e) {
        // This text differs from the one for a missing window, so a caller can tell a wrong
        // password from a password not yet given.
        EXPECT_STREQ(e.what(), "Password verification failed");
    }
    EXPECT_EQ(cubit->state().status, BakongAccountsStatus::loaded);
    EXPECT_FALSE(cubit->state().sensitiveVerifiedUntil);
    EXPECT_FALSE(cubit->state().errorMessage);  // the password dialog says it, not the card

    openWindow();
    const auto until = cubit->state().sensitiveVerifiedUntil;
    // The id "ab" is refused by the server, not by the cubit. The caller gets the exception, the
    // state gets the message, and the window stays open so that the user can correct the id
    // without giving the password again.
    EXPECT_THROW(await(cubit->updateAccount(standin::seed::bakongAccountSeedId(1), renameTo(QStringLiteral("ab")))),
                 ValidationException);  // 422
    EXPECT_EQ(cubit->state().sensitiveVerifiedUntil, until);
    EXPECT_TRUE(cubit->state().errorMessage);

    // Creating needs no window and leaves an open one open.
    StoreBakongAccountCreateBody body;
    body.accountId = QStringLiteral("third@wing");
    body.email = QStringLiteral("t@orvane.test");
    await(cubit->createAccount(body));
    // The three seeded accounts and the new one.
    EXPECT_EQ(cubit->state().accounts.size(), 4);
    EXPECT_EQ(cubit->state().sensitiveVerifiedUntil, until);
    // Hiding ends the display of ids at once, although the clock has not reached the window's end.
    cubit->hideAccountIds();
    EXPECT_FALSE(cubit->canRevealAccountIds());
}

TEST_F(BakongCubitStandin, TheWindowBringsTheFullIdsTheServerMasksOutsideIt) {
    const auto ids = [this] {
        QStringList out;
        for (const auto &item : cubit->state().accounts) out << item.account.accountId;
        return out;
    };
    // Masked ids keep the first two and the last three characters with four bullets between them,
    // whatever the length: sokha_chan@aclb becomes "so", the bullets and "clb".
    const QString bullets = QString(4, QChar(0x2022));
    await(cubit->load());
    // The checks must be over before the log starts, or their results would be counted among the
    // two states expected below.
    ASSERT_TRUE(waitUntil([this] { return checksSettled(); }));
    EXPECT_EQ(ids(), (QStringList{"so" + bullets + "clb", "pp" + bullets + "ing", "pp" + bullets + "acy"}));
    EXPECT_EQ(checksOf(cubit->state()), (QList<V>{V::verified, V::verified, V::failed}));

    BakongStateLog log(*cubit);
    openWindow();
    EXPECT_EQ(ids(), (QStringList{"sokha_chan@aclb", "pp01_riel@wing", "pp01-legacy"}));
    // Checking, then the open window with the full ids at once; the checks stay as they were.
    ASSERT_EQ(log.states.size(), 2);
    EXPECT_EQ(log.states.at(0).status, BakongAccountsStatus::verifying);
    EXPECT_TRUE(log.states.at(1).sensitiveVerifiedUntil);
    // The full ids replace the masked ones, but each account keeps its earlier result, matched to
    // the same position in the list.
    EXPECT_EQ(checksOf(cubit->state()), (QList<V>{V::verified, V::verified, V::failed}));
}

} // namespace bakong_accounts_cubit_test
