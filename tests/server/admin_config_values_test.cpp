#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "store/database.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace admin_config_values_test {

using testing_support::StandinServer;
namespace demo = testing_support::demo;

const QString kDeliveryPath = QStringLiteral("admin/delivery-config");

// A document the server accepts. The cases change its rules by position: index 0 is the province
// rule and index 1 the commune rule. The commune id 120101 begins with the code of its province,
// 12.
Json deliveryDocument() {
    return Json::parse(R"({"platform":"mobile","country":"KH","delivery_mode":"area","base_delivery_fee":1.5,)"
                       R"("free_shipping_threshold":25.0,"cod_fee":0.5,"cod_min_order":5.0,"cod_max_order":200.0,"cod_enabled":true,)"
                       R"("cod_available_provinces":["12"],"area_price_rules":[)"
                       R"({"area_type":"province","area_id":"17","area_name":"Siem Reap","fee":2.5,"estimated_days":"2-3"},)"
                       R"({"area_type":"commune","area_id":"120101","area_name":"Tonle Basak","fee":0.75}]})");
}

// The app_type here must match the one storedApp asks for, or the read would look for another
// document.
Json appDocument() {
    return {{"platform", "mobile"},
            {"country", "KH"},
            {"app_type", "seller"},
            {"location_default", "Phnom Penh"},
            {"version_config", {{"force_update", false}, {"latest_version", "1.2.0"}, {"min_supported_version", "1.0.0"}}}};
}

struct AdminConfigValues : ::testing::Test {
    StandinServer standin;
    // Built from the server's address, so `standin` must stay declared before it.
    StandinHttp http{standin.baseUrl()};
    QString admin;

    void SetUp() override { admin = signIn(http, standin.appToken(), demo::admin()).accessToken; }

    HttpAnswer putDelivery(const Json &document) { return http.send("PUT", kDeliveryPath, document, admin); }
    // at() throws when the answer has no data, so a failed read fails the test and cannot compare
    // as an equal null.
    Json storedDelivery() { return http.send("GET", kDeliveryPath, std::nullopt, admin).json.at("data"); }
    Json storedApp() {
        return http.send("GET", QStringLiteral("app/config"), std::nullopt, admin, QUrlQuery(QStringLiteral("app_type=seller"))).data();
    }
    // The database refuses every new document of `collection`, as a full disk would.
    void failNewDocumentsOf(const QString &collection) {
        // Only inserts into the named collection are refused; deletes still work. A save that
        // deleted the old document first and kept that change would therefore be caught. The
        // trigger stays in the database, so a test must make its good saves before calling this.
        standin.server().backend().database().run(
            QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE INSERT ON documents WHEN NEW.collection = '%1' "
                           "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                .arg(collection));
    }
};

TEST_F(AdminConfigValues, DeliveryValuesARealServerRefusesAre422InWordsAndNothingIsStored) {
    ASSERT_EQ(putDelivery(deliveryDocument()).status, 200);
    // Later reads are compared with the server's own answer, not with the document that was sent.
    const Json stored = storedDelivery();
    // Province codes run from 01 to 25, so 00, 26 and 99 fail, and 990101 fails through its first
    // two digits. A fee of 1.2345 is 123.45 cents. The two thresholds differ in kind: 1e308 times
    // 100 leaves the range of a double, while 1e14 is an ordinary number above the limit.
    const struct {
        const char *name;
        std::function<void(Json &)> change;
        const char *words;
    } cases[] = {
        {"a province 99", [](Json &d) { d["area_price_rules"][0]["area_id"] = "99"; }, "area_id does not fit area_type province"},
        {"a commune of province 99", [](Json &d) { d["area_price_rules"][1]["area_id"] = "990101"; }, "area_id does not fit area_type commune"},
        {"a province 00", [](Json &d) { d["area_price_rules"][0]["area_id"] = "00"; }, "area_id does not fit area_type province"},
        {"a COD province 26", [](Json &d) { d["cod_available_provinces"] = Json::array({"26"}); },
         "cod_available_provinces holds province codes 01 to 25 only"},
        {"a COD minimum above its maximum", [](Json &d) { d["cod_min_order"] = 300.0; }, "cod_min_order cannot be above cod_max_order"},
        {"a reversed day range", [](Json &d) { d["area_price_rules"][0]["estimated_days"] = "5-2"; },
         "estimated_days must not end before it starts"},
        {"a fee of part of a cent", [](Json &d) { d["base_delivery_fee"] = 1.2345; }, "base_delivery_fee must be a whole number of cents"},
        {"a rule fee of a tenth of a cent", [](Json &d) { d["area_price_rules"][1]["fee"] = 0.001; }, "fee must be a whole number of cents"},
        {"a threshold of 1e308", [](Json &d) { d["free_shipping_threshold"] = 1e308; }, "free_shipping_threshold is out of range"},
        {"a threshold of 1e14", [](Json &d) { d["free_shipping_threshold"] = 1e14; }, "free_shipping_threshold must be at most 9999999999999.99"},
    };
    for (const auto &c : cases) {
        // A fresh copy each time, so one case's change cannot cause the next one's refusal.
        Json document = deliveryDocument();
        c.change(document);
        const auto answer = putDelivery(document);
        EXPECT_EQ(answer.status, 422) << c.name << ": " << answer.body.toStdString();
        EXPECT_EQ(answer.message(), QLatin1String(c.words)) << c.name;
    }
    // One read after the loop covers all ten cases, since none of them may have changed the
    // document.
    EXPECT_EQ(storedDelivery(), stored);
    // The edges pass: a minimum equal to the maximum, a day range of one day, province 25.
    Json edges = deliveryDocument();
    edges["cod_min_order"] = 200.0;
    edges["area_price_rules"][0]["estimated_days"] = "3-3";
    edges["area_price_rules"][0]["area_id"] = "25";
    EXPECT_EQ(putDelivery(edges).status, 200);
}

TEST_F(AdminConfigValues, ASaveThatCannotBeStoredKeepsTheDocumentBefore) {
    ASSERT_EQ(putDelivery(deliveryDocument()).status, 200);
    ASSERT_EQ(http.send("PUT", QStringLiteral("admin/app-config/"), appDocument(), admin).status, 200);
    const Json delivery = storedDelivery();
    const Json app = storedApp();
    // The triggers go in after both first saves, which need to insert their documents.
    failNewDocumentsOf(QStringLiteral("delivery_configs"));
    failNewDocumentsOf(QStringLiteral("app_configs"));

    Json cheaper = deliveryDocument();
    // The value must differ from the stored one; otherwise the comparison below would pass even if
    // the save had gone through.
    cheaper["base_delivery_fee"] = 1.0;
    // The document itself is valid, so the failure is the server's: 500 and not 422.
    EXPECT_EQ(putDelivery(cheaper).status, 500);
    Json newer = appDocument();
    newer["version_config"]["latest_version"] = "1.3.0";
    EXPECT_EQ(http.send("PUT", QStringLiteral("admin/app-config/"), newer, admin).status, 500);
    EXPECT_EQ(storedDelivery(), delivery) << "the old document was not deleted";
    EXPECT_EQ(storedApp(), app);
}

} // namespace admin_config_values_test
