/*
 * Checks over HTTP which writes to a product are refused, by the caller's rights and by the values
 * sent. Two callers of different stores work on a seeded product of their own or on fresh drafts.
 * The tests run tables of requests with the expected status, one after another against one server,
 * so an accepted row can change what later rows meet. The stored documents are then read back to
 * see that refused writes left no trace.
 */
#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/pos_seed.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

using testing_support::StandinServer;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

namespace {

// Who may change what of a product: the owner of PP01 holds ("product", "publish"), the manager of
// BB01 edits products without it.
struct ProductRights : ::testing::Test {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    QString owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;
    QString manager = signIn(http, standin.appToken(), demo::shop(), demo::storeBattambangId()).accessToken;
    const QString ownersProduct = seed::posSeedId(1, seed::kPosProductKind, 1);
    const QString managersProduct = seed::posSeedId(3, seed::kPosProductKind, 1);

    Json stored(const QString &id) {
        return *standin.server().backend().documents().get(QStringLiteral("pos_products"), id);
    }
    // A fresh draft of the caller's store, ready to become a product.
    QString draftOf(const QString &token, const char *device) {
        const auto answer = http.send("POST", QStringLiteral("products/draft"), Json{{"device_id", device}}, token);
        EXPECT_TRUE(answer.status == 200 || answer.status == 201) << answer.body.toStdString();
        return text(answer.data(), "_id");
    }
};

TEST_F(ProductRights, StatusAndListingNeedThePublishRightAndAStoreOnlyAsksForAListing) {
    struct Case {
        const char *name;
        bool asOwner;
        const char *method;
        const char *suffix;  // after "products/<id>"
        Json body;
        int status;
    };
    // Order matters, since the rows share two products. 403 is for a known state the caller may
    // not set, 422 for a word that is no listing state, such as approved. The last two rows set
    // the owner's product inactive by a plain edit and active again by the status route, so the
    // final active shows that the status route worked.
    const Case cases[] = {
        {"manager edits and resends the same status", false, "PATCH", "", {{"name", "Renamed"}, {"status", "active"}}, 200},
        {"manager changes the status in an edit", false, "PATCH", "", {{"status", "inactive"}}, 403},
        {"manager uses the status route", false, "PATCH", "/status", {{"status", "archived"}}, 403},
        {"manager asks for a listing", false, "PATCH", "", {{"ecommerce_status", "requested"}}, 403},
        {"owner asks for a listing", true, "PATCH", "", {{"ecommerce_status", "requested"}}, 200},
        {"owner makes itself public", true, "PATCH", "", {{"ecommerce_status", "public"}}, 403},
        {"owner lifts a suspension", true, "PATCH", "", {{"ecommerce_status", "pending"}}, 403},
        {"owner rejects", true, "PATCH", "", {{"ecommerce_status", "rejected"}}, 403},
        {"owner suspends", true, "PATCH", "", {{"ecommerce_status", "suspended"}}, 403},
        {"owner names no listing state", true, "PATCH", "", {{"ecommerce_status", "approved"}}, 422},
        {"owner changes the status in an edit", true, "PATCH", "", {{"status", "inactive"}}, 200},
        {"owner uses the status route", true, "PATCH", "/status", {{"status", "active"}}, 200},
    };
    for (const auto &c : cases) {
        const QString id = c.asOwner ? ownersProduct : managersProduct;
        const auto answer = http.send(c.method, QStringLiteral("products/") + id + QLatin1String(c.suffix), c.body,
                                      c.asOwner ? owner : manager);
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body.toStdString();
    }
    // The refused writes changed nothing; the allowed ones did.
    EXPECT_EQ(stored(managersProduct).value("status", Json()), "active");
    // The new name comes from the first row, where resending the same status did not count as
    // changing it.
    EXPECT_EQ(stored(managersProduct).value("name", Json()), "Renamed");
    // The refused listing request must not even leave the key behind.
    EXPECT_FALSE(stored(managersProduct).contains("ecommerce_status"));
    // Still the owner's accepted request: the five refused values sent after it did not replace
    // it.
    EXPECT_EQ(stored(ownersProduct).value("ecommerce_status", Json()), "requested");
    EXPECT_EQ(stored(ownersProduct).value("status", Json()), "active");
}

TEST_F(ProductRights, ANewProductStartsActiveWithoutThePublishRightAndOnlyThat) {
    struct Case {
        const char *name;
        Json extra;
        int status;
    };
    // Being active from the start is not held against a caller without the right, but another
    // status or a listing request is. A price below zero fails with 422 instead, as a bad value
    // and not a missing right.
    const Case cases[] = {
        {"active, as the creation screen sends it", {{"status", "active"}}, 201},
        {"no status at all", Json::object(), 201},
        {"created inactive", {{"status", "inactive"}}, 403},
        {"created with a listing request", {{"ecommerce_status", "requested"}}, 403},
        {"created at a negative price", {{"selling_price", -1.5}}, 422},
    };
    int n = 0;
    for (const auto &c : cases) {
        // Each case gets a draft of its own through a new device name, device-1 to device-5,
        // because an accepted case turns its draft into a product. The temporary string lives
        // until draftOf returns, so c_str() stays valid.
        const QString draft = draftOf(manager, ("device-" + std::to_string(++n)).c_str());
        Json body = {{"name", "Sugar Palm Syrup"}};
        for (const auto &[key, value] : c.extra.items()) body[key] = value;
        const auto answer = http.send("POST", QStringLiteral("products/") + draft, body, manager);
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body.toStdString();
        // A refused create must not consume the draft or change its status.
        if (c.status != 201) EXPECT_EQ(stored(draft).value("status", Json()), "draft") << c.name;
    }
}

TEST_F(ProductRights, NegativePricesAndStockAreRefused) {
    const QString base = QStringLiteral("products/") + ownersProduct;
    const std::string warehouse = seed::posSeedId(1, seed::kPosWarehouseKind, 1).toStdString();
    // This variant, with price 4.5 and stock 3, gives the variant rows something to aim at, and is
    // the only one the product should have at the end.
    const auto variant = http.send("POST", base + QStringLiteral("/variants"), Json{{"price", 4.5}, {"stock", 3}}, owner);
    ASSERT_EQ(variant.status, 201) << variant.body.toStdString();
    const QString variantPath = base + QStringLiteral("/variants/") + text(variant.data(), "_id");

    struct Case {
        const char *name;
        const char *method;
        QString path;
        Json body;
        int status;
    };
    // Amounts are checked as numbers and as text, so "-1.00" is refused like -1, while zero passes
    // as 0, 0.0 and "0.00". The last four rows send a wrong type rather than a negative value: a
    // number as sku, 1.5 as sort order, text as a flag and a list as attributes.
    const Case cases[] = {
        {"selling price", "PATCH", base, {{"selling_price", -0.01}}, 422},
        {"cost price", "PATCH", base, {{"cost_price", -3}}, 422},
        {"compare-at price", "PATCH", base, {{"compare_at_price", -10.0}}, 422},
        {"low stock threshold", "PATCH", base, {{"low_stock_threshold", -1}}, 422},
        {"initial stock", "PATCH", base, {{"initial_stock", Json::array({{{"warehouse_id", warehouse}, {"quantity", -4}}})}}, 422},
        {"a variant's price in an edit", "PATCH", base, {{"variants", Json::array({{{"price", -2}}})}}, 422},
        {"a variant's stock in an edit", "PATCH", base, {{"variants", Json::array({{{"price", 2}, {"stock", -1}}})}}, 422},
        {"a new variant's price as text", "POST", base + QStringLiteral("/variants"), {{"price", "-1.00"}}, 422},
        {"a new variant's stock", "POST", base + QStringLiteral("/variants"), {{"price", 1}, {"stock", -5}}, 422},
        {"a new variant's coin price", "POST", base + QStringLiteral("/variants"), {{"price", 1}, {"coin_price", -5}}, 422},
        {"a variant's price", "PATCH", variantPath, {{"price", "-0.50"}}, 422},
        {"a variant's coin price", "PATCH", variantPath, {{"coin_price", -1}}, 422},
        {"zero is a price", "PATCH", base, {{"selling_price", 0}, {"cost_price", 0.0}}, 200},
        {"a variant at zero", "PATCH", variantPath, {{"price", "0.00"}}, 200},
        {"a variant's sku as a number", "PATCH", variantPath, {{"sku", 12}}, 422},
        {"a variant's sort order as a fraction", "PATCH", variantPath, {{"sort_order", 1.5}}, 422},
        {"a variant's active flag as text", "PATCH", variantPath, {{"is_active", "yes"}}, 422},
        {"a variant's attributes as a list", "PATCH", variantPath, {{"attributes", Json::array({"M"})}}, 422},
    };
    for (const auto &c : cases) {
        const auto answer = http.send(c.method, c.path, c.body, owner);
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body.toStdString();
    }
    const Json product = stored(ownersProduct);
    // One variant left means that neither the refused new variants nor the refused edits of the
    // list were stored. A stock row without a quantity counts as 0 in the check below.
    EXPECT_EQ(product.at("variants").size(), 1u);
    for (const auto &row : product.at("inventories")) EXPECT_GE(row.value("quantity", 0.0), 0.0);
}

} // namespace
