// The wallet calls against the stand-in: the whole road of a request (request, approve with its
// payout code, paid), cancel freeing the amount, moves out of order refused without a change,
// the rights and refusals of the server, and the seller's holder over a request that timed out.
#include "wallet_fixture.h"

#include "core/errors/app_exception.h"
#include "core/state/detached.h"
#include "feature/wallet/presentation/admin_withdrawals_cubit.h"
#include "feature/wallet/presentation/store_wallet_cubit.h"
#include "seed/wallet_seed.h"
#include "support/khqr_check.h"

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace wallet_standin_test {

using namespace wallet;
using testing_support::await;
using testing_support::waitUntil;
using wallet_testing::WalletClient;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

// 24 hours, or 86,400,000 ms: the lifetime the approve test hands to the check of the payout code.
constexpr qint64 kPayoutLifetimeMs = 24LL * 3600 * 1000;

// The failure a call ends with: its kind and error code; empty when it succeeded.
struct CallFailure {
    // Taken from kindName() and compared with exception names such as "ValidationException".
    QString kind;
    // Empty when the exception carried no code.
    QString code;
};
// Runs the task to its end and turns an AppException into a value that a table of cases can
// compare. The result of a successful call is dropped, and an exception of another type passes
// through and fails the test.
template <class T>
std::optional<CallFailure> failureOf(QCoro::Task<T> task) {
    try {
        // A QCoro task can be moved but not copied, so it is handed on with std::move.
        await(std::move(task));
    } catch (const AppException &e) {
        return CallFailure{e.kindName(), e.code.value_or(QString())};
    }
    return std::nullopt;
}

struct WalletRoad : wallet_testing::WalletStandin {
    // Everything the seller can see of the wallet: balances, the whole ledger and the requests.
    struct Seen {
        // The wallet of the last page read, since each page's answer carries it again.
        StoreWallet wallet;
        QList<StoreWalletTransaction> ledger;
        QList<StoreWithdrawal> requests;
        // Compares the wallet, the ledger and the requests in one go, so a test can state "nothing
        // changed" as a single equality.
        bool operator==(const Seen &) const = default;
    };
    static Seen seenBy(WalletClient &client) {
        Seen seen;
        int page = 1;
        int pages = 1;
        // The number of pages is known only after the first answer, so one page is read before the
        // test of the loop. With 3 pages it reads 1, 2 and 3 and stops when page becomes 4; a
        // total of 0 stops after the first.
        do {
            const auto data = await(client.repo->getStoreWallet(page));
            seen.wallet = data.wallet;
            seen.ledger.append(data.transactions);
            pages = data.totalPages;
        } while (++page <= pages);
        seen.requests = await(client.repo->getMyWithdrawals()).items;
        return seen;
    }
    // Returns a copy of the match, or nothing when the id is not in the list.
    static std::optional<StoreWithdrawal> requestWithId(const QList<StoreWithdrawal> &list, const QString &id) {
        for (const auto &w : list)
            if (w.id == id) return w;
        return std::nullopt;
    }
    // Rounds to whole cents so that sums compare exactly: 0.29 * 100 is 28.999999999999996 as a
    // double, which a plain cast would cut to 28.
    static long long cents(double dollars) { return std::llround(dollars * 100.0); }
};

TEST_F(WalletRoad, RequestApprovePaidReachesTheSellerWithItsReferenceAndLedgerEntry) {
    auto owner = seller();
    auto platform = admin();
    // The baseline that the later steps are measured against. It is first checked against the
    // seed, so a changed seed is noticed here and not as a wrong difference further down.
    const Seen before = seenBy(owner);
    EXPECT_EQ(before.ledger.size(), seed::kPhnomPenhWalletEntries);
    EXPECT_EQ(cents(before.wallet.reserved), seed::kPhnomPenhReservedCents);
    // The rule behind the three sums: available is the balance less what is reserved.
    EXPECT_EQ(cents(before.wallet.available), cents(before.wallet.balance) - seed::kPhnomPenhReservedCents);

    const auto made = await(owner.repo->requestWithdrawal(25.5, QStringLiteral("Rent"), std::nullopt));
    EXPECT_TRUE(made.isPending());
    EXPECT_DOUBLE_EQ(made.amount, 25.5);
    EXPECT_EQ(made.note, QStringLiteral("Rent"));
    // No account was named, so the body has no bakong_account_id. The last recorded POST is the
    // one just made.
    EXPECT_EQ(bodyOf(requestsTo(QStringLiteral("POST"), QStringLiteral("my/wallet/withdrawals")).last()).dump(),
              R"({"amount":25.5,"note":"Rent"})");
    const Seen requested = seenBy(owner);
    // A request moves 2550 cents from available to reserved. The balance itself stays as it was
    // until the payout.
    EXPECT_EQ(cents(requested.wallet.reserved), cents(before.wallet.reserved) + 2550);
    EXPECT_EQ(cents(requested.wallet.available), cents(before.wallet.available) - 2550);
    EXPECT_EQ(requested.wallet.balance, before.wallet.balance);
    ASSERT_EQ(requested.ledger.size(), before.ledger.size() + 1);
    // The ledger runs newest first, so the hold of this request is its first entry.
    EXPECT_TRUE(requested.ledger.first().isPendingHold());
    EXPECT_DOUBLE_EQ(requested.ledger.first().amount, -25.5);

    // The queue lists it with the store's name; approve answers the payout code at once.
    const auto queue = await(platform.repo->getAdminWithdrawals(QStringLiteral("pending")));
    // Looked up by id, because the queue also holds the pending request from the seed.
    const auto listed = requestWithId(queue.items, made.id);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->storeName, QStringLiteral("Phnom Penh Central"));
    const auto approved = await(platform.repo->approveWithdrawal(made.id));
    EXPECT_TRUE(approved.isApproved());
    ASSERT_TRUE(approved.hasQr());
    // Has to come before the fields are read one by one: it checks the code as a whole, with the
    // lifetime it is meant to have.
    testing_support::khqr_check::expectVerifiableDynamicKhqr(*approved.qrString, kPayoutLifetimeMs);
    const auto fields = testing_support::khqr_check::readTlv(*approved.qrString);
    // Tag 54 of the payment code is the amount, written with two decimals: 25.5 becomes "25.50".
    EXPECT_EQ(testing_support::khqr_check::valueOf(fields, "54"), QStringLiteral("25.50"));
    // The value of tag 29 is itself a list of tagged fields, so it is read a second time to reach
    // its tag 00, the receiving account.
    EXPECT_EQ(testing_support::khqr_check::valueOf(testing_support::khqr_check::readTlv(
                                                       testing_support::khqr_check::valueOf(fields, "29")),
                                                   "00"),
              QStringLiteral("sokha_chan@aclb"));
    EXPECT_EQ(approved.bakongAccountNumber, QStringLiteral("sokha_chan@aclb"));

    // The last step: the reference given here is what the seller must find on the request below.
    const auto paid = await(platform.repo->markWithdrawalPaid(made.id, QStringLiteral("BKG-7781")));
    EXPECT_TRUE(paid.isPaid());
    const Seen after = seenBy(owner);
    const auto mine = requestWithId(after.requests, made.id);
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->payoutReference, QStringLiteral("BKG-7781"));
    // Only now does the balance fall by 2550 cents. Reserved returns to its first value, so
    // available stays where the request had put it.
    EXPECT_EQ(cents(after.wallet.balance), cents(before.wallet.balance) - 2550);
    EXPECT_EQ(after.wallet.reserved, before.wallet.reserved);
    // Still one entry more than at the start, not two: paying leaves a single entry for this
    // request, now no longer a hold.
    ASSERT_EQ(after.ledger.size(), before.ledger.size() + 1);
    EXPECT_FALSE(after.ledger.first().isPendingHold());
    EXPECT_DOUBLE_EQ(after.ledger.first().amount, -25.5);
    // The entry's running balance must match the wallet's own after the payout.
    EXPECT_EQ(cents(after.ledger.first().balanceAfter), cents(after.wallet.balance));
}

TEST_F(WalletRoad, CancelAndRejectReleaseTheAmount) {
    auto owner = seller();
    auto platform = admin();
    const Seen before = seenBy(owner);
    // Two requests, one for each way out: the seller cancels the first and the platform rejects
    // the second.
    const auto cancelled = await(owner.repo->requestWithdrawal(40, std::nullopt, std::nullopt));
    const auto rejected = await(owner.repo->requestWithdrawal(10, std::nullopt, std::nullopt));
    // Both amounts are held at once: 40 + 10 dollars is 5000 cents less available.
    EXPECT_EQ(cents(seenBy(owner).wallet.available), cents(before.wallet.available) - 5000);

    EXPECT_EQ(await(owner.repo->cancelWithdrawal(cancelled.id)).status, QStringLiteral("cancelled"));
    EXPECT_EQ(await(platform.repo->rejectWithdrawal(rejected.id, std::nullopt)).status, QStringLiteral("rejected"));
    // A rejection without a note still sends a JSON object, an empty one.
    EXPECT_EQ(bodyOf(requestsTo(QStringLiteral("POST"), QStringLiteral("/reject")).last()).dump(), "{}");
    const Seen after = seenBy(owner);
    // The whole wallet record is compared, so balance, reserved and available must all be back at
    // their first values.
    EXPECT_EQ(after.wallet, before.wallet);
    // Their holds stay in the ledger, no longer on hold.
    ASSERT_EQ(after.ledger.size(), before.ledger.size() + 2);
    EXPECT_FALSE(after.ledger[0].isPendingHold());
    EXPECT_FALSE(after.ledger[1].isPendingHold());
}

// The store's reads show the receiving id as its accounts list does; a request naming an account
// that is no longer the one paid to is refused in words and reserves nothing.
TEST_F(WalletRoad, TheNamedAccountIsCheckedAndNoStoreReadShowsTheWholeId) {
    auto owner = seller();
    // The masked form keeps the first two and the last three characters around four bullets:
    // sokha_chan@aclb becomes so••••clb.
    const QString masked = QStringLiteral("so\u2022\u2022\u2022\u2022clb");
    const Seen before = seenBy(owner);
    ASSERT_TRUE(before.wallet.payoutAccount);
    EXPECT_EQ(before.wallet.payoutAccount->accountId, masked);
    // The record's id is sent unmasked; it is what a request passes back to name the account.
    EXPECT_EQ(before.wallet.payoutAccount->id, payoutAccountRecord());
    // The accounts list is a second way to the same account and must agree with the wallet on both
    // the id and the masked form.
    const auto listed = await(owner.repo->getPayoutAccount());
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->accountId, masked);
    EXPECT_EQ(listed->id, payoutAccountRecord());

    // Written as a try block because the message has to be read too, and failureOf keeps just the
    // kind and the code.
    try {
        await(owner.repo->requestWithdrawal(5, std::nullopt, QStringLiteral("an-older-account")));
        ADD_FAILURE() << "a request naming another account went through";
    } catch (const AppException &e) {
        EXPECT_EQ(e.code.value_or(QString()), QStringLiteral("account_changed"));
        // The words must name the account now paid to, in its masked form.
        EXPECT_TRUE(e.message.contains(masked)) << e.message.toStdString();
    }
    // The refused request left no trace: no amount reserved, no ledger entry and no listed
    // request.
    EXPECT_EQ(seenBy(owner), before);

    // The same amount goes through once the current record's id is given, so it was the account
    // that caused the refusal.
    const auto made = await(owner.repo->requestWithdrawal(5, std::nullopt, payoutAccountRecord()));
    const Seen after = seenBy(owner);
    EXPECT_EQ(cents(after.wallet.reserved), cents(before.wallet.reserved) + 500);
    EXPECT_EQ(requestWithId(after.requests, made.id)->bakongAccountNumber, masked);
    EXPECT_EQ(after.ledger.first().note, QStringLiteral("Withdrawal to ") + masked);
    // The whole id contains an @ and the masked one does not, so the character tells them apart.
    // The loop also covers the seeded requests, and one without an account number counts as empty
    // text.
    for (const auto &request : after.requests)
        EXPECT_FALSE(request.bakongAccountNumber.value_or(QString()).contains(u'@')) << request.id.toStdString();
    // The client made by admin() is a temporary that lives to the end of this full expression, and
    // so through the await.
    EXPECT_EQ(await(admin().repo->getAdminWithdrawals(QStringLiteral("pending"))).items.first().bakongAccountNumber,
              QStringLiteral("sokha_chan@aclb"))
        << "the platform pays out to the whole id";
}

// A move the state does not allow is 409 and changes nothing the seller can see.
TEST_F(WalletRoad, MovesOutOfOrderAreRefusedWithoutAChange) {
    auto owner = seller();
    auto platform = admin();
    // The seeded withdrawals 1, 2 and 3 stand at pending, approved and paid, which gives a
    // starting point for each refused move without first building it up.
    const QString pending = seed::withdrawalSeedId(1);
    const QString approved = seed::withdrawalSeedId(2);
    const QString paid = seed::withdrawalSeedId(3);
    const struct {
        const char *name;
        // Held as a function because a QCoro task starts running as soon as it is created.
        // Ready-made tasks in the table would send their requests before the baseline is taken.
        std::function<QCoro::Task<StoreWithdrawal>()> move;
    } cases[] = {
        {"secondApprove", [&] { return platform.repo->approveWithdrawal(approved); }},
        {"paidBeforeApprove", [&] { return platform.repo->markWithdrawalPaid(pending, QStringLiteral("BKG-1")); }},
        {"cancelAfterApprove", [&] { return owner.repo->cancelWithdrawal(approved); }},
        {"rejectAfterPaid", [&] { return platform.repo->rejectWithdrawal(paid, std::nullopt); }},
        {"paidTwice", [&] { return platform.repo->markWithdrawalPaid(paid, std::nullopt); }},
    };
    const Seen before = seenBy(owner);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto failure = failureOf(c.move());
        // An empty result means the move went through; stopping here also keeps the next line from
        // reading a missing failure.
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->code, QStringLiteral("invalid_status"));
        // Compared after every move, so the trace names the one that changed something. The same
        // baseline serves throughout, since no row may alter it.
        EXPECT_EQ(seenBy(owner), before);
    }
}

TEST_F(WalletRoad, RightsAndRefusedValues) {
    auto owner = seller();
    auto platform = admin();
    auto viewer = signedIn(demo::shop(), demo::storeBattambangId());  // BB01's Manager: "wallet.view" only
    auto cashier = signedIn(demo::cashier(), demo::storePhnomPenhId());  // no wallet rights

    // The viewer can read its own store's wallet, so the refusals below come from the missing
    // right and not from a failed sign-in.
    EXPECT_EQ(std::llround(await(viewer.repo->getStoreWallet(1)).wallet.balance * 100), seed::kBattambangBalanceCents);
    // The bodies are named here because the calls in the table capture them by reference and run
    // later, in the loop.
    const Json tooMany{{"amount", 12.345}};
    const Json asText{{"amount", "12.50"}};
    const Json belowOne{{"amount", 0.99}};
    const Json aboveAvailable{{"amount", 1e7}};
    const Json noteNotText{{"amount", 5}, {"note", 5}};
    // Posts through the api client and not the repository, so malformed values reach the server as
    // written and it is the server's refusal that is tested.
    auto post = [](WalletClient &client, const QString &path, const Json &body) {
        return client.api->post(path, {.data = JsonValue(body)});
    };
    const QString requests = QStringLiteral("my/wallet/withdrawals");
    const struct {
        const char *name;
        // Started in the loop and not in the table, as in MovesOutOfOrderAreRefusedWithoutAChange.
        std::function<QCoro::Task<ApiResponse<Json>>()> call;
        const char *kind;
    } cases[] = {
        {"viewerRequests", [&] { return post(viewer, requests, Json{{"amount", 5}}); }, "UnauthorizedException"},
        {"cashierReads", [&] { return cashier.api->get(QStringLiteral("my/wallet/store")); }, "UnauthorizedException"},
        {"sellerReadsQueue", [&] { return owner.api->get(QStringLiteral("admin/store-withdrawals")); }, "UnauthorizedException"},
        {"sellerApproves", [&] { return post(owner, QStringLiteral("admin/store-withdrawals/%1/approve").arg(seed::withdrawalSeedId(1)), Json::object()); },
         "UnauthorizedException"},
        {"otherStoreCancels", [&] { return post(viewer, QStringLiteral("my/wallet/withdrawals/%1/cancel").arg(seed::withdrawalSeedId(1)), Json::object()); },
         "UnauthorizedException"},
        {"amountAsText", [&] { return post(owner, requests, asText); }, "ValidationException"},
        {"threeDecimals", [&] { return post(owner, requests, tooMany); }, "ValidationException"},
        {"belowOneDollar", [&] { return post(owner, requests, belowOne); }, "ValidationException"},
        {"aboveAvailable", [&] { return post(owner, requests, aboveAvailable); }, "ValidationException"},
        {"noteNotText", [&] { return post(owner, requests, noteNotText); }, "ValidationException"},
        {"unknownStatusFilter", [&] { return platform.api->get(QStringLiteral("admin/store-withdrawals"), {.query = {{QStringLiteral("status"), QStringLiteral("x")}}}); },
         "ValidationException"},
    };
    const Seen before = seenBy(owner);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto failure = failureOf(c.call());
        ASSERT_TRUE(failure);
        // Missing rights and bad values must arrive as different kinds: "UnauthorizedException"
        // for the first five rows, "ValidationException" for the rest.
        EXPECT_EQ(failure->kind, QString::fromLatin1(c.kind));
    }
    // One comparison after the whole table: none of the refused calls may have touched the
    // seller's wallet, ledger or requests.
    EXPECT_EQ(seenBy(owner), before);
    // An id that would reach another path is refused before anything is sent.
    const auto sent = standin.requestCount(QStringLiteral("/cancel"));
    // "../admin" in the path would climb out of the withdrawals address. The unchanged request
    // count shows that the exception came from the client and not from an answer.
    EXPECT_THROW(await(owner.repo->cancelWithdrawal(QStringLiteral("../admin"))), ValidationException);
    EXPECT_EQ(standin.requestCount(QStringLiteral("/cancel")), sent);
}

TEST_F(WalletRoad, AdminQueueFiltersByStatusAndAllSendsNoStatus) {
    auto platform = admin();
    auto cubit = std::make_shared<AdminWithdrawalsCubit>(platform.repo);
    // A first load without an argument asks for pending withdrawals.
    await(cubit->load());
    EXPECT_EQ(cubit->state().status, QStringLiteral("pending"));
    ASSERT_EQ(cubit->state().items.size(), 1);
    // Checks the query really sent, since the state alone would not show whether the server or the
    // client did the filtering.
    EXPECT_EQ(testing_support::queryValue(requestsTo(QStringLiteral("GET"), QStringLiteral("admin/store-withdrawals")).last(),
                                          QStringLiteral("status")),
              QStringLiteral("pending"));
    // An empty text means no filter. The status key must then be missing altogether, because the
    // server refuses a status it does not know.
    await(cubit->load(QString()));
    EXPECT_FALSE(testing_support::queryKeys(requestsTo(QStringLiteral("GET"), QStringLiteral("admin/store-withdrawals")).last())
                     .contains(QStringLiteral("status")));
    EXPECT_EQ(cubit->state().items.size(), 5);  // cancelled ones too
    // A reload keeps the filter.
    await(cubit->load());
    // Without an argument load() repeats the current filter, here the empty one, and does not fall
    // back to "pending".
    EXPECT_EQ(cubit->state().status, QString());
    cubit->close();
}

// A repository whose request gives up after a short time, as a lost answer does; the stand-in
// still records the request.
class GivingUpRepository final : public WalletRepository {
public:
    // Wraps a working repository and passes the calls on unchanged, except requestWithdrawal.
    explicit GivingUpRepository(std::shared_ptr<WalletRepository> inner) : inner_(std::move(inner)) {}
    QCoro::Task<StoreWalletData> getStoreWallet(int page) override { return inner_->getStoreWallet(page); }
    QCoro::Task<StoreWithdrawalPage> getMyWithdrawals() override { return inner_->getMyWithdrawals(); }
    QCoro::Task<std::optional<WalletPayoutAccount>> getPayoutAccount() override { return inner_->getPayoutAccount(); }
    QCoro::Task<StoreWithdrawal> requestWithdrawal(double amount, std::optional<QString> note,
                                                   std::optional<QString> account) override {
        detached(ignored(inner_->requestWithdrawal(amount, std::move(note), std::move(account))), "[GivingUpRepository]");
        // The pause gives the request time to get out before the caller is told that it failed.
        co_await QCoro::sleepFor(std::chrono::milliseconds(200));
        throw TimeoutException();
    }
    QCoro::Task<StoreWithdrawal> cancelWithdrawal(QString id) override { return inner_->cancelWithdrawal(std::move(id)); }
    QCoro::Task<StoreWithdrawalPage> getAdminWithdrawals(std::optional<QString> s) override { return inner_->getAdminWithdrawals(std::move(s)); }
    QCoro::Task<StoreWithdrawal> approveWithdrawal(QString id) override { return inner_->approveWithdrawal(std::move(id)); }
    QCoro::Task<StoreWithdrawal> rejectWithdrawal(QString id, std::optional<QString> n) override {
        return inner_->rejectWithdrawal(std::move(id), std::move(n));
    }
    QCoro::Task<StoreWithdrawal> markWithdrawalPaid(QString id, std::optional<QString> r) override {
        return inner_->markWithdrawalPaid(std::move(id), std::move(r));
    }

private:
    // Takes the task by value, so the coroutine's own frame keeps it alive, and is static because
    // it needs nothing from the repository.
    static QCoro::Task<> ignored(QCoro::Task<StoreWithdrawal> task) {
        // The outcome is dropped on purpose: the caller has already been given a timeout, and a
        // late failure has nobody left to handle it.
        try {
            co_await std::move(task);
        } catch (...) {
        }
    }
    std::shared_ptr<WalletRepository> inner_;
};

TEST_F(WalletRoad, ARequestWithoutAnAnswerReloadsSoTheRecordedOneIsListedOnce) {
    auto owner = seller();
    auto cubit = std::make_shared<StoreWalletCubit>(std::make_shared<GivingUpRepository>(owner.repo));
    await(cubit->load());
    // The seed already has requests, so the check at the end is for one more than this.
    const auto countBefore = cubit->state().withdrawals.size();
    // The same path serves the POST that makes a request and the GET that lists them, so both
    // answers are held.
    standin.holdAnswers(QStringLiteral("my/wallet/withdrawals"));
    bool timedOut = false;
    bool finished = false;
    // The lambda captures nothing and takes what it needs as parameters. Parameters are copied
    // into the coroutine's frame, while captures stay in the lambda object and could be gone when
    // the coroutine resumes.
    auto run = [](std::shared_ptr<StoreWalletCubit> c, bool *out, bool *done) -> QCoro::Task<> {
        try {
            auto sending = c->requestWithdrawal(12, std::nullopt);
            co_await std::move(sending);
        } catch (const TimeoutException &) {
            *out = true;
        }
        *done = true;
    };
    // Runs beside the test, which has to go on to release the answers; awaiting it here would wait
    // for answers that nobody lets go.
    detached(run(cubit, &timedOut, &finished), "[test]");
    // The held POST, then the reload's held list: the request ran before the holder reloaded.
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 2; }));
    // The timeout has passed by now, yet the flag is still set, because the reload it led to has
    // not ended.
    EXPECT_TRUE(cubit->state().submitting);
    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    // The reload does not hide the timeout: the caller still gets the exception, although the
    // request is now in the list.
    EXPECT_TRUE(timedOut);
    EXPECT_FALSE(cubit->state().submitting);
    // Exactly one more: the request was recorded in spite of the lost answer and is not listed
    // twice.
    ASSERT_EQ(cubit->state().withdrawals.size(), countBefore + 1);
    EXPECT_DOUBLE_EQ(cubit->state().withdrawals.first().amount, 12);
    // A single POST shows that the timeout led to a reload and not to a second try, which could
    // have reserved the amount twice.
    EXPECT_EQ(requestsTo(QStringLiteral("POST"), QStringLiteral("my/wallet/withdrawals")).size(), 1);
    cubit->close();
}

TEST_F(WalletRoad, SubmittingStaysSetThroughTheReloadAfterARequest) {
    auto owner = seller();
    auto cubit = std::make_shared<StoreWalletCubit>(owner.repo);
    await(cubit->load());
    // Holds the wallet read alone. The POST goes to another path and is answered at once.
    standin.holdAnswers(QStringLiteral("my/wallet/store"));
    // Returns the recorded request without waiting for the reload; otherwise this await would hang
    // on the held answer.
    const auto made = await(cubit->requestWithdrawal(3, std::nullopt));
    EXPECT_TRUE(made.isPending());
    EXPECT_TRUE(cubit->state().submitting);  // the reload is still held
    standin.releaseHeldAnswers();
    // The flag falls only when the reload is through, and by then the new request is first in the
    // list.
    ASSERT_TRUE(waitUntil([&] { return !cubit->state().submitting; }));
    EXPECT_EQ(cubit->state().withdrawals.first().id, made.id);
    cubit->close();
}

TEST_F(WalletRoad, LedgerPagesAppendUntilTheLastPage) {
    auto owner = seller();
    auto cubit = std::make_shared<StoreWalletCubit>(owner.repo);
    await(cubit->load());
    // One page holds 20 entries, and the seeded ledger fills three pages, the last perhaps only in
    // part.
    EXPECT_EQ(cubit->state().transactions.size(), 20);
    EXPECT_EQ(cubit->state().totalPages, 3);
    await(cubit->loadMore());
    await(cubit->loadMore());
    // Pages 2 and 3 were added behind the first, so the list now holds the whole seeded ledger.
    EXPECT_EQ(cubit->state().transactions.size(), seed::kPhnomPenhWalletEntries);
    EXPECT_EQ(cubit->state().page, 3);
    // Counted before the extra call, so the check below shows that no request went out, which an
    // unchanged list would not prove.
    const int reads = standin.requestCount(QStringLiteral("my/wallet/store"));
    await(cubit->loadMore());  // page 3 of 3: nothing is asked
    EXPECT_EQ(standin.requestCount(QStringLiteral("my/wallet/store")), reads);

    // A reload while a further page is out: the page belonged to the old list and is dropped.
    await(cubit->load());
    standin.holdAnswers(QStringLiteral("my/wallet/store"));
    // Leaves the request for page 2 hanging; the wait that follows makes sure it is out before the
    // reload starts.
    detached(cubit->loadMore(), "[test]");
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    detached(cubit->load(), "[test]");
    // Two held answers: the further page and the reload are now both under way.
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 2; }));
    standin.releaseHeldAnswers();
    // Both flags must fall, so dropping the late page may not leave loadingMore set.
    ASSERT_TRUE(waitUntil([&] { return !cubit->state().loading && !cubit->state().loadingMore; }));
    // 20 entries and not 40, with the page back at 1: had the late page been added, the new list
    // would show entries asked for by the old one.
    EXPECT_EQ(cubit->state().transactions.size(), 20);
    EXPECT_EQ(cubit->state().page, 1);
    cubit->close();
}

} // namespace wallet_standin_test
