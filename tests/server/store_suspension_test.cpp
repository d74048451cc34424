#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

using testing_support::StandinServer;
namespace demo = testing_support::demo;

namespace {

// The administrator suspends Battambang Corner in either of its two ways; its manager keeps reading
// and changes nothing, and the other stores work on.
struct SuspendedStore : ::testing::Test {
    // Members are built in declaration order: the client needs the server's address and the
    // sign-ins need both, so these two stay first and store stays above shop.
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    const QString store = demo::storeBattambangId();
    QString admin = signIn(http, standin.appToken(), demo::admin()).accessToken;
    QString shop = signIn(http, standin.appToken(), demo::shop(), store).accessToken;
    QString seller = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;

    QString product;  // one of the store's products

    // A fatal assertion in SetUp keeps the test body from running, so a store without products
    // stops here instead of reading front() of an empty result.
    void SetUp() override {
        const auto found = standin.server().backend().documents().findBy(QStringLiteral("pos_products"), QStringLiteral("store_id"),
                                                                         Json(store.toStdString()));
        ASSERT_FALSE(found.empty());
        product = text(found.front(), "_id");
    }
    // Reads the document store directly, so the checks see what was really kept and not what an
    // answer reports. The product must exist, because the result is dereferenced.
    QString productName() {
        return text(*standin.server().backend().documents().get(QStringLiteral("pos_products"), product), "name");
    }
    HttpAnswer rename(const char *name) {
        return http.send("PATCH", "products/" + product, Json{{"name", name}}, shop);
    }
};

TEST_F(SuspendedStore, ItsStaffReadButChangeNothingUntilItIsReactivated) {
    const QString statusPath = QStringLiteral("super-admin/stores/") + store + QStringLiteral("/status");
    const QString planPath = QStringLiteral("super-admin/store-plans/subscriptions/") + store;
    // The message is compared word for word. The plan's way ends in the reason sent with it,
    // "Unpaid fees", while the status way carries no reason and gets a fixed sentence.
    const struct {
        const char *name;
        const char *method;
        QString suspendPath;
        Json suspendBody;
        QString resumePath;
        Json resumeBody;
        QString message;
    } ways[] = {
        {"by the store's status", "PATCH", statusPath, Json{{"status", "suspended"}}, statusPath, Json{{"status", "active"}},
         QStringLiteral("This store is suspended; nothing can be changed until it is reactivated")},
        {"by its plan, with a reason", "POST", planPath + "/suspend", Json{{"reason", "Unpaid fees"}}, planPath + "/resume",
         Json::object(), QStringLiteral("This store is suspended: Unpaid fees")},
    };
    for (const auto &way : ways) {
        const auto suspended = http.send(way.method, way.suspendPath, way.suspendBody, admin);
        // Stops the test on failure, since the refusals below mean nothing for a store that is
        // still active.
        ASSERT_EQ(suspended.status, 200) << way.name << ": " << suspended.body.toStdString();

        EXPECT_EQ(http.send("GET", QStringLiteral("products"), std::nullopt, shop).status, 200) << way.name;
        EXPECT_EQ(http.send("GET", "stores/" + store, std::nullopt, shop).status, 200) << way.name;
        const struct {
            const char *method;
            QString path;
            Json body;
        } writes[] = {
            {"PATCH", "products/" + product, Json{{"name", "Taken over"}}},
            {"POST", QStringLiteral("pos/terminals"), Json{{"name", "Back door"}}},
            {"POST", QStringLiteral("inventory/stock-in"), Json{{"product_id", product.toStdString()}, {"quantity", 5}}},
        };
        for (const auto &write : writes) {
            const auto refused = http.send(write.method, write.path, write.body, shop);
            EXPECT_EQ(refused.status, 403) << way.name << ", " << write.method << ' ' << write.path.toStdString();
            EXPECT_EQ(refused.message().toStdString(), way.message.toStdString()) << way.name;
            EXPECT_EQ(refused.json.value("error_code", std::string()), "store_suspended") << way.name;
        }
        // Serves twice: it shows that the refused rename did not get through, and it is the name
        // put back at the end of the round.
        const QString before = productName();
        EXPECT_NE(before, QStringLiteral("Taken over"));
        // Its manager still signs in and checks its password; another store is not touched.
        signIn(http, standin.appToken(), demo::shop(), store);
        EXPECT_EQ(http.send("POST", QStringLiteral("auth/verify-password"), Json{{"password", demo::shop().password.toStdString()}}, shop)
                      .status,
                  200);
        EXPECT_EQ(http.send("PATCH", "stores/" + demo::storePhnomPenhId(), Json{{"description", "Open"}}, seller).status, 200);

        ASSERT_EQ(http.send(way.method, way.resumePath, way.resumeBody, admin).status, 200) << way.name;
        const auto renamed = rename("Back in business");
        EXPECT_EQ(renamed.status, 200) << way.name << ": " << renamed.body.toStdString();
        EXPECT_EQ(productName(), QStringLiteral("Back in business")) << way.name;
        // Without this the second round would begin with "Back in business" already stored, and
        // its check of the name would pass even if the rename did nothing.
        ASSERT_EQ(rename(before.toUtf8().constData()).status, 200);
    }
}

} // namespace
