// The Bakong account repository against the stand-in: the requests it sends, what it reads back,
// and the server's rights and refusals.
#include "feature/store/data/repositories/store_bakong_repository_impl.h"
#include "marketplace_server.h"
#include "backend.h"
#include "routes/router.h"
#include "store/document_store.h"
#include "seed/store_seed.h"
#include "store_standin_session.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace bakong_repository_standin_test {

using namespace store;
using testing_support::await;
namespace demo = testing_support::demo;

struct BakongRepositoryStandin : ::testing::Test, store_test_support::StoreStandinSession {
    std::shared_ptr<StoreBakongRepositoryImpl> repo = std::make_shared<StoreBakongRepositoryImpl>(api);
    void SetUp() override { signInAs(demo::seller(), demo::storePhnomPenhId()); }
    // Fills the id, email, currency and default flag; the other fields stay absent and go out as
    // null. Callers vary the id to steer the server's answer.
    StoreBakongAccountCreateBody newAccount(const QString &accountId, bool isDefault = false) {
        StoreBakongAccountCreateBody body;
        body.accountId = accountId;
        body.email = QStringLiteral("new@orvane.test");
        body.currency = BakongAccountCurrency::khr;
        body.isDefault = isDefault;
        return body;
    }
};

TEST_F(BakongRepositoryStandin, ListsTheFirstPageOfFifty) {
    const auto accounts = await(repo->listAccounts());
    ASSERT_EQ(accounts.size(), 3);
    EXPECT_EQ(accounts.at(0).accountId, QStringLiteral("so••••clb"));  // whole only inside a password window
    EXPECT_TRUE(await(authRepo->verifyPasswordForSensitiveOps({demo::seller().password})).verified);
    // The call is the same as the first one; the password check passed in between turns so••••clb
    // into the whole id.
    EXPECT_EQ(await(repo->listAccounts()).at(0).accountId, QStringLiteral("sokha_chan@aclb"));
    EXPECT_TRUE(accounts.at(0).isDefault);
    EXPECT_FALSE(accounts.at(1).fullName);
    const auto sent = testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("store/bakong/accounts"));
    // One listing is one GET, so the two calls above left two requests, and last() is the one
    // after the password check.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(testing_support::queryValue(sent.last(), QStringLiteral("page")), QStringLiteral("1"));
    EXPECT_EQ(testing_support::queryValue(sent.last(), QStringLiteral("limit")), QStringLiteral("50"));

    // The account stays the same and only the store changes: rights follow the selected store, so
    // the list allowed a moment ago is now refused.
    signInAs(demo::seller(), demo::storeSiemReapId());
    EXPECT_THROW(await(repo->listAccounts()), UnauthorizedException);  // a cashier there reads no payout accounts
}

TEST_F(BakongRepositoryStandin, CreateUpdateDeleteSendTheirBodiesAndReadTheAnswers) {
    const auto created = await(repo->createAccount(newAccount(QStringLiteral("fresh@wing"), true)));
    EXPECT_EQ(created.accountId, QStringLiteral("fresh@wing"));
    EXPECT_EQ(lastBody(QStringLiteral("POST"), QStringLiteral("store/bakong/accounts")),
              QByteArray(R"({"account_id":"fresh@wing","phone_number":null,"full_name":null,"email":"new@orvane.test",)"
                         R"("status":null,"currency":"KHR","is_default":true,"metadata":null})"));
    // The seed already has a default account, so making the new one the default must clear the old
    // flag; otherwise the count would be 2.
    const auto all = await(repo->listAccounts());
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto &a) { return a.isDefault; }), 1);  // one default

    StoreBakongAccountUpdateBody change;
    change.accountId = QStringLiteral("fresh2@wing");
    change.email = QStringLiteral("new@orvane.test");
    change.phoneNumber = QStringLiteral("012");
    // A change needs a passed password check first.
    EXPECT_THROW(await(repo->updateAccount(created.id, change)), UnauthorizedException);
    EXPECT_TRUE(await(authRepo->verifyPasswordForSensitiveOps({demo::seller().password})).verified);
    // The same body as in the refused call, now accepted. Its currency goes out as null, which the
    // server takes as no change.
    const auto updated = await(repo->updateAccount(created.id, change));
    EXPECT_EQ(updated.accountId, QStringLiteral("fresh2@wing"));
    EXPECT_EQ(updated.currency, BakongAccountCurrency::khr);  // no currency sent: kept
    EXPECT_EQ(await(repo->deleteAccount(created.id)), created.id);
    EXPECT_EQ(await(repo->listAccounts()).size(), 3);
}

// The returned id comes from the answer when it has one, with the number 42 turned into the text
// "42"; an answer without data gives back the id passed in.
TEST_F(BakongRepositoryStandin, DeleteFallsBackToThePassedIdAndReadsNumbers) {
    // Extra routes fix the shape of the answers. They are reached because deleteAccount puts its
    // argument into the path, so "numbered" becomes store/bakong/accounts/numbered.
    auto &router = standin.server().router();
    const auto access = standin::Access::of(standin::Caller::session);
    router.add(QStringLiteral("DELETE"), QStringLiteral("store/bakong/accounts/numbered"), access,
               [](const standin::Request &) { return standin::envelope({{"id", 42}}); });
    router.add(QStringLiteral("DELETE"), QStringLiteral("store/bakong/accounts/bare"), access,
               [](const standin::Request &) { return standin::envelope(nullptr); });
    EXPECT_EQ(await(repo->deleteAccount(QStringLiteral("numbered"))), QStringLiteral("42"));
    EXPECT_EQ(await(repo->deleteAccount(QStringLiteral("bare"))), QStringLiteral("bare"));
}

TEST_F(BakongRepositoryStandin, RefusalsAndRights) {
    EXPECT_THROW(await(repo->createAccount(newAccount(QStringLiteral("ab")))), ValidationException);  // 422
    // The two empty braces are the phone number and the full name, both left absent.
    EXPECT_NO_THROW(await(repo->verifyAccount({QStringLiteral("sokha_chan@aclb"), {}, {}, QStringLiteral("a@b"), BakongAccountCurrency::usd})));
    // The same body but for the id, so the refusal comes from the id alone.
    EXPECT_THROW(await(repo->verifyAccount({QString::fromUtf8(standin::seed::kBakongRefusedAccountId), {}, {},
                                            QStringLiteral("a@b"), BakongAccountCurrency::usd})),
                 ValidationException);
    EXPECT_THROW(await(repo->deleteAccount(QStringLiteral("../x"))), ValidationException);  // never sent
    // An id that no account has does go to the server, and the failure then has a type of its own.
    EXPECT_THROW(await(repo->deleteAccount(QStringLiteral("66a0000000000000000bffff"))), NotFoundException);

    // Reading and changing are separate rights: this account lists all three accounts but may not
    // create one.
    signInAs(addSettingsReader(), demo::storePhnomPenhId());
    EXPECT_EQ(await(repo->listAccounts()).size(), 3);
    EXPECT_THROW(await(repo->createAccount(newAccount(QStringLiteral("staff@wing")))), UnauthorizedException);  // 403
    EXPECT_THROW(await(repo->deleteAccount(standin::seed::bakongAccountSeedId(1))), UnauthorizedException);
}

TEST_F(BakongRepositoryStandin, OneUnreadableElementFailsTheList) {
    standin.server().backend().documents().create(standin::seed::kBakongAccounts,
                                                  {{"store_id", demo::storePhnomPenhId().toStdString()}, {"account_id", "a@b"},
                                                   {"email", "e@f"}, {"status", "active"}, {"currency", "EUR"}, {"is_default", false}});
    EXPECT_THROW(await(repo->listAccounts()), UnknownException);
}

} // namespace bakong_repository_standin_test
