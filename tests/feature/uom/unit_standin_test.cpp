#include "uom_fixture.h"

using uom_testing::unitId;

namespace {

using UnitStandinTest = uom_testing::UomStandinTest;

TEST_F(UnitStandinTest, CustomUnitsStayInTheirStoreAndCodesAreStoredInCapitals) {
    const auto custom = http.send("GET", QStringLiteral("units"), std::nullopt, token);
    ASSERT_EQ(custom.status, 200);
    // An assertion rather than an expectation, because the next line reads element 0.
    ASSERT_EQ(custom.data().size(), 4u);  // without include_global: PP01's own units only
    EXPECT_FALSE(custom.data().at(0).contains("store_id"));

    // The code is sent with spaces and in small letters to show both trimming and capitals. Type,
    // count and kind are left out, so the values checked below are the server's own.
    const auto created = http.send("POST", QStringLiteral("units"),
                                   Json{{"name", "Tael"}, {"code", " tael "}, {"symbol", "tl"}}, token);
    ASSERT_EQ(created.status, 201);
    EXPECT_EQ(created.data().at("code"), "TAEL");
    EXPECT_EQ(created.data().at("unit_type"), "quantity");
    EXPECT_EQ(created.data().at("product_count"), 0);
    EXPECT_EQ(created.data().at("is_global"), false);

    struct Refusal {
        const char *what;
        QByteArray method;
        QString path;
        std::optional<Json> body;
        int status;
    };
    const QString siemReapBasket = QStringLiteral("units/") + unitId(2, 1);
    // Each row breaks one rule. X1 and X2 are fresh codes, so the 422 comes from the type or the
    // rate and not from a taken code. Another store's unit answers 404, as if it did not exist.
    const std::vector<Refusal> refusals{
        {"codeTakenIgnoringCase", "POST", QStringLiteral("units"), Json{{"name", "D"}, {"code", "dzn"}, {"symbol", "d"}}, 409},
        {"unknownType", "POST", QStringLiteral("units"), Json{{"name", "D"}, {"code", "X1"}, {"symbol", "d"}, {"unit_type", "mass"}}, 422},
        {"rateAsText", "POST", QStringLiteral("units"), Json{{"name", "D"}, {"code", "X2"}, {"symbol", "d"}, {"conversion_rate", "2"}}, 422},
        {"codeChange", "PUT", QStringLiteral("units/") + unitId(1, standin::seed::kUnitBundle), Json{{"code", "BX"}}, 422},
        {"otherStoresUnit", "PUT", siemReapBasket, Json{{"name", "Mine"}}, 404},
        {"otherStoresDelete", "DELETE", siemReapBasket, std::nullopt, 404},
    };
    for (const auto &refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        EXPECT_EQ(http.send(refusal.method, refusal.path, refusal.body, token).status, refusal.status);
    }
}

TEST_F(UnitStandinTest, WritesNeedTheManagePermission) {
    // Replaces the fixture's token, so it must come before the requests. The unit deleted below
    // belongs to this cashier's own store, so its 403 comes from the missing permission; the list
    // is refused as well.
    signInAs(testing_support::demo::seller(), testing_support::demo::storeSiemReapId());  // cashier
    EXPECT_EQ(http.send("GET", QStringLiteral("units"), std::nullopt, token).status, 403);
    EXPECT_EQ(http.send("POST", QStringLiteral("units"), Json{{"name", "B"}, {"code", "B"}, {"symbol", "b"}}, token).status, 403);
    EXPECT_EQ(http.send("DELETE", QStringLiteral("units/") + unitId(2, 1), std::nullopt, token).status, 403);
}

} // namespace
