#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/pos_history_seed.h"
#include "seed/pos_seed.h"
#include "seed/promotion_seed.h"
#include "support/demo_accounts.h"
#include "support/async.h"
#include "support/standin_fixture.h"

#include <QDateTime>
#include <QNetworkReply>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

using testing_support::StandinServer;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

namespace {

QString sid(int store, int kind, int number) { return seed::posSeedId(store, kind, number); }

bool validEan13(const QString &code) {
    if (code.size() != 13) return false;
    for (const QChar c : code)
        if (!c.isDigit()) return false;
    return seed::ean13CheckDigit(code.left(12)) == code.at(12).digitValue();
}

QUrlQuery query(std::initializer_list<std::pair<const char *, QString>> items) {
    QUrlQuery q;
    for (const auto &[key, value] : items) q.addQueryItem(QLatin1String(key), value);
    return q;
}

struct PosRoutes : ::testing::Test {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    QString owner;  // seller on PP01

    void SetUp() override { owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken; }

    HttpAnswer get(const QString &path, const QUrlQuery &q = {}, const QString &token = {}) {
        return http.send("GET", path, std::nullopt, token.isEmpty() ? owner : token, q);
    }
    HttpAnswer post(const QString &path, const Json &body, const QUrlQuery &q = {}, const QString &token = {}) {
        return http.send("POST", path, body, token.isEmpty() ? owner : token, q);
    }

    Json openShift(const QString &terminal, const QString &token = {}, const char *cashier = standin::seed::kSellerId) {
        const auto answer = post(QStringLiteral("pos/shifts/open"),
                                 {{"terminal_id", terminal.toStdString()}, {"cashier_id", cashier},
                                  {"opening_float", 20.0}},
                                 {}, token);
        EXPECT_EQ(answer.status, 201) << answer.body.toStdString();
        return answer.json.at("data").at("shift");
    }

    // The price the stand-in's catalogue holds for a product, or for one of its variants.
    double priceOf(const std::string &product, const Json &variantId = nullptr) {
        const auto found = standin.server().backend().documents().get(QStringLiteral("pos_products"),
                                                                      QString::fromStdString(product));
        EXPECT_TRUE(found.has_value()) << product;
        if (!found) return 0.0;
        if (variantId.is_null()) return found->at("selling_price").get<double>();
        for (const auto &variant : found->at("variants"))
            if (variant.at("_id") == variantId) return variant.at("price").get<double>();
        ADD_FAILURE() << "no variant " << variantId.dump();
        return 0.0;
    }
    static double cents(double amount) { return std::round(amount * 100.0) / 100.0; }

    Json sale(const Json &shift, int quantity = 2, const char *productNumberId = nullptr) {
        const std::string product = productNumberId ? productNumberId : sid(1, seed::kPosProductKind, 1).toStdString();
        const double price = priceOf(product);
        return {{"terminal_id", shift.at("terminal_id")},
                {"shift_id", shift.at("_id")},
                {"items", Json::array({{{"product_id", product}, {"quantity", quantity}, {"unit_price", price}}})},
                {"payment_method", "cash"},
                {"payment", {{"method", "cash"}, {"cash_received", 500.0}}},
                {"total", cents(quantity * price)}};
    }
    double firstPrice() { return priceOf(sid(1, seed::kPosProductKind, 1).toStdString()); }
};

TEST_F(PosRoutes, SeededCatalogueOfThePhnomPenhStore) {
    std::vector<Json> products;
    for (int page = 1;; ++page) {
        const auto answer = get(QStringLiteral("pos/products"), query({{"page", QString::number(page)}, {"limit", "100"}}));
        ASSERT_EQ(answer.status, 200);
        for (const auto &product : answer.data()) products.push_back(product);
        if (answer.data().size() < 100) break;
    }
    ASSERT_EQ(static_cast<int>(products.size()), seed::kPhnomPenhOnSaleCount);
    EXPECT_GE(products.size(), 200u);

    std::set<QString> barcodes, skus, categories;
    int withVariants = 0, soldOut = 0;
    for (const auto &product : products) {
        SCOPED_TRACE(text(product, "name").toStdString());
        EXPECT_EQ(text(product, "store_id"), demo::storePhnomPenhId());
        EXPECT_TRUE(validEan13(text(product, "barcode")));
        EXPECT_TRUE(barcodes.insert(text(product, "barcode")).second);
        EXPECT_TRUE(skus.insert(text(product, "sku")).second);
        EXPECT_GT(product.at("selling_price").get<double>(), 0.0);
        categories.insert(text(product, "primary_category_id"));
        qint64 stock = 0;
        for (const auto &row : product.at("inventories")) stock += row.at("quantity").get<qint64>();
        if (stock == 0) ++soldOut;
        if (product.at("has_variants").get<bool>()) {
            ++withVariants;
            for (const auto &variant : product.at("variants")) {
                EXPECT_TRUE(validEan13(text(variant, "barcode")));
                EXPECT_TRUE(barcodes.insert(text(variant, "barcode")).second);
                EXPECT_TRUE(variant.at("attributes").contains("size"));
                EXPECT_TRUE(variant.at("attributes").contains("colour"));
            }
        }
    }
    EXPECT_GE(categories.size(), 5u);
    EXPECT_GT(withVariants, 0);
    EXPECT_GT(soldOut, 0);

    const auto terminals = get(QStringLiteral("pos/terminals"));
    ASSERT_EQ(terminals.data().size(), 3u);
    EXPECT_EQ(text(terminals.data().at(0), "name"), QStringLiteral("Front Counter"));
    EXPECT_EQ(text(terminals.data().at(1), "name"), QStringLiteral("Back Counter"));
    EXPECT_EQ(text(terminals.data().at(2), "name"), QStringLiteral("Retired Counter"));
    EXPECT_EQ(text(terminals.data().at(2), "status"), QStringLiteral("inactive"));
    EXPECT_EQ(terminals.json.at("meta").at("total"), 3);
}

TEST_F(PosRoutes, CatalogueFiltersSelectAndStoreOfTheToken) {
    const auto selected = get(QStringLiteral("pos/products"),
                              query({{"select", "name,selling_price"}, {"q", "mango"}, {"limit", "5"}}));
    ASSERT_EQ(selected.status, 200);
    ASSERT_FALSE(selected.data().empty());
    for (const auto &product : selected.data()) {
        EXPECT_EQ(product.size(), 3u) << product.dump();  // _id and the two fields
        EXPECT_TRUE(text(product, "name").contains(QStringLiteral("Mango")));
    }
    const auto category = sid(1, seed::kPosCategoryKind, 2);
    const auto inCategory = get(QStringLiteral("pos/products"), query({{"category_id", category}}));
    for (const auto &product : inCategory.data()) EXPECT_EQ(text(product, "primary_category_id"), category);

    // BB01 has its own smaller catalogue and never PP01's, whatever the request names.
    const auto shop = signIn(http, standin.appToken(), demo::shop()).accessToken;
    const auto theirs = get(QStringLiteral("pos/products"), query({{"limit", "100"}}), shop);
    ASSERT_FALSE(theirs.data().empty());
    EXPECT_LT(theirs.json.at("meta").at("total").get<int>(), seed::kPhnomPenhProductCount);
    for (const auto &product : theirs.data()) EXPECT_EQ(text(product, "store_id"), demo::storeBattambangId());
    EXPECT_EQ(get(QStringLiteral("pos/products/barcode/") + seed::posSeedBarcode(1, 1), {}, shop).status, 404);
    EXPECT_EQ(get(QStringLiteral("pos/customers/lookup"), query({{"phone", "011222333"}}), shop).data().size(), 0u);
}

TEST_F(PosRoutes, CataloguePageCountsFollowWritesToTheCatalogue) {
    const QString drinks = sid(1, seed::kPosCategoryKind, 1);
    const QString snacks = sid(1, seed::kPosCategoryKind, 3);
    const auto total = [&](const QString &category) {
        auto q = query({{"limit", "1"}});
        if (!category.isEmpty()) q.addQueryItem(QStringLiteral("category_id"), category);
        return get(QStringLiteral("pos/products"), q).json.at("meta").at("total").get<int>();
    };
    const int all = total({});
    const int inDrinks = total(drinks);
    const int inSnacks = total(snacks);
    ASSERT_EQ(all, seed::kPhnomPenhOnSaleCount);

    auto &documents = standin.server().backend().documents();
    const auto added = documents.create(QStringLiteral("pos_products"), {{"store_id", standin::seed::kStorePhnomPenhId},
                                                                         {"name", "Palm Wine"},
                                                                         {"primary_category_id", drinks.toStdString()}});
    EXPECT_EQ(total({}), all + 1);
    EXPECT_EQ(total(drinks), inDrinks + 1);
    const QString id = QString::fromStdString(added.at("_id").get<std::string>());
    documents.update(QStringLiteral("pos_products"), id, {{"primary_category_id", snacks.toStdString()}});
    EXPECT_EQ(total(drinks), inDrinks);
    EXPECT_EQ(total(snacks), inSnacks + 1);
    // The last page ends with it, in insertion order.
    const auto last = get(QStringLiteral("pos/products"),
                          query({{"category_id", snacks}, {"limit", "1"}, {"page", QString::number(inSnacks + 1)}}));
    ASSERT_EQ(last.data().size(), 1u);
    EXPECT_EQ(text(last.data().at(0), "_id"), id);
    ASSERT_TRUE(documents.remove(QStringLiteral("pos_products"), id));
    EXPECT_EQ(total({}), all);
    EXPECT_EQ(total(snacks), inSnacks);
}

TEST_F(PosRoutes, BarcodeLookupFindsProductsAndVariants) {
    const auto product = get(QStringLiteral("pos/products/barcode/") + seed::posSeedBarcode(1, 3));
    ASSERT_EQ(product.status, 200);
    EXPECT_EQ(text(product.data(), "_id"), sid(1, seed::kPosProductKind, 3));
    EXPECT_FALSE(product.data().contains("variant"));

    const auto variant = get(QStringLiteral("pos/products/barcode/") + seed::posSeedBarcode(1, 5004));
    ASSERT_EQ(variant.status, 200);
    EXPECT_EQ(text(variant.data().at("variant"), "_id"), sid(1, seed::kPosVariantKind, 4));

    const auto unknown = get(QStringLiteral("pos/products/barcode/0000000000000"));
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(text(unknown.json, "error_code"), QStringLiteral("not_found"));
}

TEST_F(PosRoutes, ShiftLifecycleAndRefusals) {
    const auto terminal = sid(1, seed::kPosTerminalKind, 1);
    const auto current = [&] {
        return get(QStringLiteral("pos/shifts/current"),
                   query({{"terminal_id", terminal}, {"cashier_id", QString::fromUtf8(standin::seed::kSellerId)}}));
    };
    EXPECT_TRUE(current().data().at("shift").is_null());
    const auto shift = openShift(terminal);
    EXPECT_EQ(text(shift, "status"), QStringLiteral("open"));
    EXPECT_EQ(text(current().data().at("shift"), "_id"), text(shift, "_id"));

    const auto again = post(QStringLiteral("pos/shifts/open"),
                            {{"terminal_id", terminal.toStdString()}, {"cashier_id", standin::seed::kSellerId},
                             {"opening_float", 0.0}});
    EXPECT_EQ(again.status, 409);
    // The Back Counter keeps the second cashier's shift: theirs to find, not the seller's, and no
    // second one opens there.
    const auto back = sid(1, seed::kPosTerminalKind, 2);
    const auto currentOn = [&](const char *cashier) {
        return get(QStringLiteral("pos/shifts/current"),
                   query({{"terminal_id", back}, {"cashier_id", QString::fromUtf8(cashier)}}))
            .data()
            .at("shift");
    };
    EXPECT_TRUE(currentOn(standin::seed::kSellerId).is_null());
    EXPECT_EQ(text(currentOn(standin::seed::kCashierId), "_id"), sid(1, seed::kPosShiftKind, 1));
    EXPECT_EQ(post(QStringLiteral("pos/shifts/open"),
                   {{"terminal_id", back.toStdString()}, {"cashier_id", standin::seed::kSellerId}, {"opening_float", 0.0}})
                  .status,
              409);
    // Nor does the seller close it: the second cashier's shift stays open until they close it.
    const auto foreignClose =
        post(QStringLiteral("pos/shifts/close"), {{"closing_cash", 1.0}}, query({{"terminal_id", back}}));
    EXPECT_EQ(foreignClose.status, 403) << foreignClose.body.toStdString();
    EXPECT_EQ(text(currentOn(standin::seed::kCashierId), "_id"), sid(1, seed::kPosShiftKind, 1));
    const auto second = signIn(http, standin.appToken(), demo::cashier()).accessToken;
    EXPECT_EQ(post(QStringLiteral("pos/shifts/close"), {{"closing_cash", 1.0}}, query({{"terminal_id", back}}), second).status,
              200);
    EXPECT_TRUE(currentOn(standin::seed::kCashierId).is_null());

    EXPECT_EQ(post(QStringLiteral("pos/sales"), sale(shift)).status, 201);
    Json card = sale(shift, 1);
    card["payment"] = {{"method", "card"}};
    EXPECT_EQ(post(QStringLiteral("pos/sales"), card).status, 201);
    const double price = firstPrice();

    const auto closed = post(QStringLiteral("pos/shifts/close"), {{"closing_cash", 24.0}, {"notes", "ok"}},
                             query({{"terminal_id", terminal}}));
    ASSERT_EQ(closed.status, 200);
    EXPECT_EQ(text(closed.data().at("shift"), "status"), QStringLiteral("closed"));
    EXPECT_TRUE(current().data().at("shift").is_null());
    EXPECT_EQ(post(QStringLiteral("pos/shifts/close"), {{"closing_cash", 1.0}}, query({{"terminal_id", terminal}})).status,
              404);

    const auto summary = get(QStringLiteral("pos/shifts/") + text(shift, "_id") + QStringLiteral("/summary"));
    ASSERT_EQ(summary.status, 200);
    EXPECT_EQ(summary.data().at("total_sales_count"), 2);
    EXPECT_DOUBLE_EQ(summary.data().at("cash_sales").get<double>(), cents(2 * price));
    EXPECT_DOUBLE_EQ(summary.data().at("card_sales").get<double>(), price);
    EXPECT_DOUBLE_EQ(summary.data().at("cash_variance").get<double>(), 24.0 - (20.0 + cents(2 * price)));
    EXPECT_EQ(summary.data().at("top_products").at(0).at("qty_sold"), 3);

    // No sale on a closed shift.
    const auto late = post(QStringLiteral("pos/sales"), sale(shift));
    EXPECT_EQ(late.status, 409);
    EXPECT_EQ(text(late.json, "error_code"), QStringLiteral("shift_closed"));
}

TEST_F(PosRoutes, AClosedShiftKeepsItsDrawerDifferenceAgainstTheFloatAndCashTaken) {
    const auto terminal = sid(1, seed::kPosTerminalKind, 1);
    const auto shift = openShift(terminal);
    const auto kept = post(QStringLiteral("pos/sales"), sale(shift));
    const auto returned = post(QStringLiteral("pos/sales"), sale(shift, 1));
    ASSERT_EQ(kept.status, 201);
    ASSERT_EQ(returned.status, 201);
    const Json refund{{"items", Json::array()}, {"method", "cash"}, {"refund_method", "cash"}, {"reason", "Damaged"}};
    ASSERT_EQ(post(QStringLiteral("pos/sales/") + text(returned.data(), "_id") + QStringLiteral("/refund"), refund).status, 200);

    const double expected = cents(20.0 + cents(2 * firstPrice()));
    const auto closed = post(QStringLiteral("pos/shifts/close"), {{"closing_cash", cents(expected - 2.44)}},
                             query({{"terminal_id", terminal}}));
    ASSERT_EQ(closed.status, 200) << closed.body.toStdString();
    const auto &stored = closed.data().at("shift");
    EXPECT_DOUBLE_EQ(stored.at("expected_cash").get<double>(), expected);
    EXPECT_DOUBLE_EQ(stored.at("cash_variance").get<double>(), -2.44);

    // The kept sale refunded after the count, from the next drawer, leaves the counted difference as it was.
    openShift(terminal);
    ASSERT_EQ(post(QStringLiteral("pos/sales/") + text(kept.data(), "_id") + QStringLiteral("/refund"), refund).status, 200);
    const auto summary = get(QStringLiteral("pos/shifts/") + text(shift, "_id") + QStringLiteral("/summary"));
    ASSERT_EQ(summary.status, 200);
    EXPECT_DOUBLE_EQ(summary.data().at("cash_variance").get<double>(), -2.44);
    const auto report = get(QStringLiteral("reports/shifts"), query({{"status", QStringLiteral("closed")}}));
    ASSERT_EQ(report.status, 200) << report.body.toStdString();
    int rows = 0;
    for (const auto &row : report.json.at("data"))
        if (row.at("shift_id") == shift.at("_id")) {
            ++rows;
            EXPECT_DOUBLE_EQ(row.at("expected_cash").get<double>(), expected);
            EXPECT_DOUBLE_EQ(row.at("cash_variance").get<double>(), -2.44);
        }
    EXPECT_EQ(rows, 1);
}

TEST_F(PosRoutes, SalesAreCheckedNumberedStoredAndLowerStock) {
    const auto shift = openShift(sid(1, seed::kPosTerminalKind, 1));
    const auto stockOf = [&](int number) {
        const auto answer = get(QStringLiteral("pos/products/barcode/") + seed::posSeedBarcode(1, number));
        qint64 stock = 0;
        for (const auto &row : answer.data().at("inventories")) stock += row.at("quantity").get<qint64>();
        return stock;
    };
    const qint64 before = stockOf(1);

    struct Bad {
        const char *name;
        std::function<void(Json &)> change;
        int status;
    };
    const std::vector<Bad> refused{
        {"no items", [](Json &s) { s["items"] = Json::array(); }, 422},
        {"zero quantity", [](Json &s) { s["items"][0]["quantity"] = 0; }, 422},
        {"fractional quantity", [](Json &s) { s["items"][0]["quantity"] = 1.5; }, 422},
        {"unknown product", [](Json &s) { s["items"][0]["product_id"] = "66b102000000000000009999"; }, 422},
        {"another store's product",
         [](Json &s) { s["items"][0]["product_id"] = sid(3, seed::kPosProductKind, 1).toStdString(); }, 422},
        {"unknown variant", [](Json &s) { s["items"][0]["variant_id"] = "nope"; }, 422},
        {"shift of another terminal",
         [](Json &s) { s["terminal_id"] = sid(1, seed::kPosTerminalKind, 2).toStdString(); }, 422},
        {"unknown shift", [](Json &s) { s["shift_id"] = "66b100000000000000000000"; }, 404},
        {"unknown method", [](Json &s) { s["payment"]["method"] = "cheque"; }, 422},
    };
    for (const auto &bad : refused) {
        Json body = sale(shift);
        bad.change(body);
        EXPECT_EQ(post(QStringLiteral("pos/sales"), body).status, bad.status) << bad.name;
    }
    EXPECT_EQ(stockOf(1), before);

    Json first = sale(shift, 2);
    first["note"] = "kept as sent";
    const auto created = post(QStringLiteral("pos/sales"), first);
    ASSERT_EQ(created.status, 201);
    // The counter history of earlier days holds PP01-000001 to PP01-000011.
    EXPECT_EQ(text(created.data(), "receipt_number"), QStringLiteral("PP01-000012"));
    EXPECT_EQ(text(created.data(), "note"), QStringLiteral("kept as sent"));
    EXPECT_DOUBLE_EQ(created.data().at("total").get<double>(), cents(2 * firstPrice()));
    EXPECT_EQ(text(created.data(), "cashier_id"), QString::fromUtf8(standin::seed::kSellerId));
    EXPECT_EQ(stockOf(1), before - 2);

    // Variant lines lower the variant's own stock row.
    const auto garment = sid(1, seed::kPosProductKind, seed::kPhnomPenhProductCount);
    Json variantSale = sale(shift, 1, garment.toStdString().c_str());
    const auto garmentBefore = get(QStringLiteral("pos/products"), query({{"q", "APP-0222"}})).data().at(0);
    const std::string variantId = garmentBefore.at("variants").at(0).at("_id").get<std::string>();
    variantSale["items"][0]["variant_id"] = variantId;
    variantSale["items"][0]["unit_price"] = priceOf(garment.toStdString(), variantId);
    variantSale["total"] = variantSale["items"][0]["unit_price"];
    const auto second = post(QStringLiteral("pos/sales"), variantSale);
    ASSERT_EQ(second.status, 201) << second.body.toStdString();
    EXPECT_EQ(text(second.data(), "receipt_number"), QStringLiteral("PP01-000013"));
    const auto garmentAfter = get(QStringLiteral("pos/products"), query({{"q", "APP-0222"}})).data().at(0);
    for (std::size_t i = 0; i < garmentAfter.at("inventories").size(); ++i) {
        const auto &row = garmentAfter.at("inventories").at(i);
        const qint64 was = garmentBefore.at("inventories").at(i).at("quantity").get<qint64>();
        EXPECT_EQ(row.at("quantity").get<qint64>(), row.at("variant_id") == variantId ? was - 1 : was);
    }

    // Receipt numbers count per store.
    const auto shop = signIn(http, standin.appToken(), demo::shop()).accessToken;
    const auto theirShift = openShift(sid(3, seed::kPosTerminalKind, 1), shop, standin::seed::kShopId);
    const auto theirs = post(QStringLiteral("pos/sales"),
                             sale(theirShift, 1, sid(3, seed::kPosProductKind, 1).toStdString().c_str()), {}, shop);
    ASSERT_EQ(theirs.status, 201) << theirs.body.toStdString();
    EXPECT_EQ(text(theirs.data(), "receipt_number"), QStringLiteral("BB01-000001"));
}

// One line of a counter sale as the client sends it.
struct CounterLine {
    std::string product;
    Json variant = nullptr;
    int quantity = 1;
    double discountPct = 0.0;
    double unitPrice = 0.0;
};

// The sale body the checkout builds and the repository reshapes: the cart's lines in both forms,
// each figure under both of its names, to the cent.
Json clientSale(const Json &shift, const std::vector<CounterLine> &lines, double couponOff = 0.0) {
    const auto cents = [](double amount) { return std::round(amount * 100.0) / 100.0; };
    Json lineItems = Json::array(), items = Json::array();
    double subtotal = 0.0, discount = 0.0;
    for (const auto &line : lines) {
        const double gross = cents(line.quantity * line.unitPrice);
        const double lineTotal = std::max(cents(gross - line.discountPct / 100.0 * gross), 0.0);
        Json shown{{"product_id", line.product}};
        Json item{{"product_id", line.product}};
        if (!line.variant.is_null()) shown["variant_id"] = item["variant_id"] = line.variant;
        shown.update({{"qty", line.quantity}, {"unit_price", line.unitPrice}, {"discount_pct", line.discountPct},
                      {"line_total", lineTotal}});
        item.update({{"quantity", line.quantity}, {"unit_price", line.unitPrice}, {"item_discount_pct", line.discountPct},
                     {"tax_amount", 0.0}});
        lineItems.push_back(shown);
        items.push_back(item);
        subtotal = cents(subtotal + gross);
        discount = cents(discount + cents(gross - lineTotal));
    }
    discount = cents(discount + couponOff);
    const double total = cents(subtotal - discount);
    return {{"terminal_id", shift.at("terminal_id")},
            {"shift_id", shift.at("_id")},
            {"line_items", lineItems},
            {"payment_method", "cash"},
            {"subtotal", subtotal},
            {"discount_amount", discount},
            {"tax_amount", 0.0},
            {"total", total},
            {"cash_received", 1000.0},
            {"items", items},
            {"payment", {{"method", "cash"}, {"cash_received", 1000.0}}},
            {"discount_total", discount},
            {"tax_total", 0.0}};
}

TEST_F(PosRoutes, SalesArePricedFromTheCatalogueAndTheirFiguresCheckedToTheCent) {
    const auto shift = openShift(sid(1, seed::kPosTerminalKind, 1));
    auto &documents = standin.server().backend().documents();
    const auto storedSales = [&] {
        return documents.findBy(QStringLiteral("pos_sales"), QStringLiteral("store_id"), Json(standin::seed::kStorePhnomPenhId)).size();
    };
    const std::string plain = sid(1, seed::kPosProductKind, 12).toStdString();  // active, on no flash sale
    const std::string garment = sid(1, seed::kPosProductKind, seed::kPhnomPenhProductCount).toStdString();
    // A size dearer than the garment's own price.
    Json variant;
    const Json garmentRecord = *documents.get(QStringLiteral("pos_products"), QString::fromStdString(garment));
    for (const auto &candidate : garmentRecord.at("variants"))
        if (candidate.at("price").get<double>() > priceOf(garment) && variant.is_null()) variant = candidate.at("_id");
    ASSERT_FALSE(variant.is_null());
    const std::vector<CounterLine> lines{{plain, nullptr, 3, 0.0, priceOf(plain)},
                                         {garment, variant, 2, 12.5, priceOf(garment, variant)}};
    const Json good = clientSale(shift, lines);
    const std::size_t before = storedSales();

    struct Refused {
        const char *name;
        std::function<void(Json &)> change;
        const char *named;  // what the refusal names
    };
    const std::vector<Refused> refused{
        {"a negative total", [](Json &s) { s["total"] = -100; }, "total"},
        {"a cent for the lines", [](Json &s) { s["total"] = 0.01; }, "total"},
        {"the total a cent short", [](Json &s) { s["total"] = s["total"].get<double>() - 0.01; }, "total"},
        {"a negative unit price", [](Json &s) { s["items"][0]["unit_price"] = -50; }, "Line 1"},
        {"a cent under the price", [](Json &s) { s["items"][0]["unit_price"] = s["items"][0]["unit_price"].get<double>() - 0.01; }, "Line 1"},
        {"the product's price for a variant",
         [&](Json &s) { s["items"][1]["unit_price"] = priceOf(garment); }, "Line 2"},
        {"a price as text", [](Json &s) { s["items"][0]["unit_price"] = "1.50"; }, "Line 1"},
        {"no unit price", [](Json &s) { s["items"][0].erase("unit_price"); }, "Line 1"},
        {"a discount above 100 %", [](Json &s) { s["items"][1]["item_discount_pct"] = 150.0; }, "Line 2"},
        {"a negative discount", [](Json &s) { s["items"][1]["item_discount_pct"] = -5.0; }, "Line 2"},
        {"a line total that disagrees", [](Json &s) { s["items"][0]["line_total"] = 0.5; }, "Line 1"},
        {"a line tax the product does not carry", [](Json &s) { s["items"][0]["tax_amount"] = 0.25; }, "Line 1"},
        {"the subtotal a cent over", [](Json &s) { s["subtotal"] = s["subtotal"].get<double>() + 0.01; }, "subtotal"},
        {"the discount a cent over", [](Json &s) { s["discount_total"] = s["discount_total"].get<double>() + 0.01; }, "discount_total"},
        {"the two discounts disagreeing", [](Json &s) { s["discount_amount"] = 0.0; }, "discount_amount"},
        {"a tax", [](Json &s) { s["tax_total"] = 1.0; }, "tax_total"},
        {"cash short of the total", [](Json &s) { s["payment"]["cash_received"] = s["cash_received"] = 1.0; }, "cash_received"},
        {"a split that leaves a cent", [](Json &s) {
             s["payment_method"] = "split";
             s["payment"] = {{"method", "split"}};
             s["split_cash"] = 1.0;
             s["split_card"] = s["total"].get<double>() - 1.01;
         }, "split_cash"},
    };
    for (const auto &bad : refused) {
        Json body = good;
        bad.change(body);
        const auto answer = post(QStringLiteral("pos/sales"), body);
        EXPECT_EQ(answer.status, 422) << bad.name << ": " << answer.body.toStdString();
        EXPECT_TRUE(answer.message().contains(QLatin1String(bad.named))) << bad.name << ": " << answer.message().toStdString();
    }
    EXPECT_EQ(storedSales(), before);

    const auto created = post(QStringLiteral("pos/sales"), good);
    ASSERT_EQ(created.status, 201) << created.body.toStdString();
    const Json &sale = created.data();
    EXPECT_DOUBLE_EQ(sale.at("subtotal").get<double>(), good.at("subtotal").get<double>());
    EXPECT_DOUBLE_EQ(sale.at("discount_total").get<double>(), good.at("discount_total").get<double>());
    EXPECT_DOUBLE_EQ(sale.at("tax_total").get<double>(), 0.0);
    EXPECT_DOUBLE_EQ(sale.at("total").get<double>(), good.at("total").get<double>());
    EXPECT_DOUBLE_EQ(sale.at("items").at(1).at("line_total").get<double>(),
                     good.at("line_items").at(1).at("line_total").get<double>());
    EXPECT_EQ(storedSales(), before + 1);
}

TEST_F(PosRoutes, AFlashSaleInForceAndACouponTheSaleNamesArePricesTheStandinKnows) {
    const auto shift = openShift(sid(1, seed::kPosTerminalKind, 1));
    auto &documents = standin.server().backend().documents();
    const auto flashPrice = [&](int number) {
        return documents.get(QStringLiteral("flash_sales"), seed::flashSaleSeedId(number))->at("sale_price").get<double>();
    };
    const auto product = [](int number) { return sid(1, seed::kPosProductKind, number).toStdString(); };
    struct Case {
        const char *name;
        CounterLine line;
        int status;
    };
    // Sale 1 runs on product 1; sale 3 (product 3) has not begun, sale 5 (product 10) has ended.
    const std::vector<Case> cases{
        {"the running flash sale's price", {product(1), nullptr, 1, 0.0, flashPrice(1)}, 201},
        {"the catalogue price during it", {product(1), nullptr, 1, 0.0, priceOf(product(1))}, 201},
        {"a flash sale that has not begun", {product(3), nullptr, 1, 0.0, flashPrice(3)}, 422},
        {"a flash sale that has ended", {product(10), nullptr, 1, 0.0, flashPrice(5)}, 422},
    };
    for (const auto &c : cases) {
        const auto answer = post(QStringLiteral("pos/sales"), clientSale(shift, {c.line}));
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body.toStdString();
    }

    // NEWYEAR10 takes 10 % off what the lines come to; the cart never applies it, so a sale that
    // names it may leave it out, but takes nothing in between.
    const CounterLine line{product(12), nullptr, 2, 0.0, priceOf(product(12))};
    const double off = cents(cents(2 * line.unitPrice) * 0.10);
    const auto usedCount = [&] { return documents.get(QStringLiteral("coupons"), seed::couponSeedId(1))->at("used_count").get<int>(); };
    const int usedBefore = usedCount();
    const auto withCoupon = [&](double claimed, const char *code) {
        Json body = clientSale(shift, {line}, claimed);
        body["coupon_code"] = code;
        return post(QStringLiteral("pos/sales"), body);
    };
    const auto taken = withCoupon(off, "newyear10");
    ASSERT_EQ(taken.status, 201) << taken.body.toStdString();
    EXPECT_DOUBLE_EQ(taken.data().at("coupon_discount").get<double>(), off);
    EXPECT_EQ(text(taken.data(), "coupon_id"), seed::couponSeedId(1));
    EXPECT_EQ(usedCount(), usedBefore + 1);
    const auto leftOut = withCoupon(0.0, "NEWYEAR10");
    ASSERT_EQ(leftOut.status, 201) << leftOut.body.toStdString();
    EXPECT_DOUBLE_EQ(leftOut.data().at("coupon_discount").get<double>(), 0.0);
    EXPECT_EQ(usedCount(), usedBefore + 1);
    EXPECT_EQ(withCoupon(cents(off / 2), "NEWYEAR10").status, 422);
    EXPECT_EQ(withCoupon(off, "NO-SUCH-CODE").status, 422);
}

TEST_F(PosRoutes, TheCounterNeverSellsWhatIsNotOnHand) {
    const auto shift = openShift(sid(1, seed::kPosTerminalKind, 1));
    auto &documents = standin.server().backend().documents();
    const Json warehouse = documents.get(QStringLiteral("pos_products"), sid(1, seed::kPosProductKind, 1))
                               ->at("inventories").at(0).at("warehouse_id");
    const auto stocked = [&](const char *name, qint64 quantity) {
        return documents.create(QStringLiteral("pos_products"),
                                {{"store_id", standin::seed::kStorePhnomPenhId},
                                 {"name", name},
                                 {"selling_price", 2.0},
                                 {"has_variants", false},
                                 {"inventories", Json::array({{{"warehouse_id", warehouse}, {"variant_id", nullptr},
                                                               {"quantity", quantity}}})},
                                 {"variants", Json::array()}})
            .at("_id")
            .get<std::string>();
    };
    const auto onHand = [&](const std::string &id) {
        return documents.get(QStringLiteral("pos_products"), QString::fromStdString(id))
            ->at("inventories").at(0).at("quantity").get<qint64>();
    };
    const auto salesOf = [&](const std::string &id) {
        int n = 0;
        for (const auto &sale : documents.findBy(QStringLiteral("pos_sales"), QStringLiteral("shift_id"), shift.at("_id")))
            for (const auto &item : sale.at("items")) n += item.at("product_id") == id;
        return n;
    };

    // Fifty cashiers at once, one unit each, of ten on hand.
    const std::string tea = stocked("Jasmine Tea", 10);
    std::vector<QNetworkReply *> replies;
    const QByteArray body = QByteArray::fromStdString(clientSale(shift, {{tea, nullptr, 1, 0.0, 2.0}}).dump());
    for (int i = 0; i < 50; ++i) replies.push_back(http.manager().post(http.request(QStringLiteral("pos/sales"), owner), body));
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return std::all_of(replies.begin(), replies.end(), [](QNetworkReply *r) { return r->isFinished(); }); },
        std::chrono::seconds(120)));
    int sold = 0, refused = 0;
    for (auto *reply : replies) {
        const auto answer = readAnswer(reply);
        reply->deleteLater();
        if (answer.status == 201) ++sold;
        if (answer.status == 409) {
            ++refused;
            EXPECT_EQ(text(answer.json, "error_code"), QStringLiteral("insufficient_stock"));
            EXPECT_EQ(answer.message(), QStringLiteral("Not enough stock of Jasmine Tea: 0 left"));
        }
    }
    EXPECT_EQ(sold, 10);
    EXPECT_EQ(refused, 40);
    EXPECT_EQ(onHand(tea), 0);
    EXPECT_EQ(salesOf(tea), 10);

    // A sale whose second line runs short moves none of its lines.
    const std::string rice = stocked("Jasmine Rice", 5);
    const std::string salt = stocked("Kampot Salt", 1);
    const auto short_ = post(QStringLiteral("pos/sales"),
                             clientSale(shift, {{rice, nullptr, 2, 0.0, 2.0}, {salt, nullptr, 2, 0.0, 2.0}}));
    EXPECT_EQ(short_.status, 409) << short_.body.toStdString();
    EXPECT_EQ(short_.message(), QStringLiteral("Not enough stock of Kampot Salt: 1 left"));
    EXPECT_EQ(onHand(rice), 5);
    EXPECT_EQ(onHand(salt), 1);
    EXPECT_EQ(salesOf(rice), 0);
    // Two lines of one product draw on its row together.
    EXPECT_EQ(post(QStringLiteral("pos/sales"), clientSale(shift, {{rice, nullptr, 3, 0.0, 2.0}, {rice, nullptr, 3, 10.0, 2.0}}))
                  .status,
              409);
    EXPECT_EQ(onHand(rice), 5);
}

TEST_F(PosRoutes, AQrSaleIsSettledByOnePaidKhqrOfItsStoreForItsTotal) {
    const auto shift = openShift(sid(1, seed::kPosTerminalKind, 1));
    const std::string plain = sid(1, seed::kPosProductKind, 12).toStdString();
    const Json cashSale = clientSale(shift, {{plain, nullptr, 2, 0.0, priceOf(plain)}});
    const double total = cashSale.at("total").get<double>();
    const auto khqr = [&](double amount, const QString &token, bool paid) {
        const auto made = http.send("POST", QStringLiteral("bakong/generate"),
                                    Json{{"amount", amount}, {"currency_rate", 4100.0}, {"currency", "USD"}}, token);
        EXPECT_EQ(made.status, 201) << made.body.toStdString();
        const QString md5 = text(made.data(), "md5");
        if (paid)
            EXPECT_EQ(http.send("POST", QStringLiteral("test/bakong/%1/status").arg(md5), Json{{"status", "paid"}}, QString()).status,
                      200);
        return md5.toStdString();
    };
    // The body the checkout sends once the customer has paid: the Bakong answer as "qr_data",
    // its md5 also in the payment block.
    const auto qrSale = [&](const std::string &md5) {
        Json body = cashSale;
        body["payment_method"] = "qr";
        body.erase("cash_received");
        body["qr_data"] = {{"md5", md5}, {"status", "paid"}, {"amount", total}, {"currency", "USD"}};
        body["payment"] = {{"method", "qr"}, {"md5", md5}, {"paid_amount", total}, {"paid_currency", "USD"}};
        return body;
    };
    const auto shop = signIn(http, standin.appToken(), demo::shop()).accessToken;
    struct Case {
        const char *name;
        std::string md5;
        int status;
    };
    const std::vector<Case> refused{
        {"a code never made", "0123456789abcdef0123456789abcdef", 422},
        {"a code made and never paid", khqr(total, owner, false), 409},
        {"a code paid for another amount", khqr(total + 1.0, owner, true), 422},
        {"another store's paid code", khqr(total, shop, true), 422},
        {"no code at all", "", 422},
    };
    for (const auto &c : refused) {
        const auto answer = post(QStringLiteral("pos/sales"), qrSale(c.md5));
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body.toStdString();
        EXPECT_FALSE(answer.message().isEmpty()) << c.name;
    }

    // One paid code, two counters posting with it at once: one sale.
    const std::string paid = khqr(total, owner, true);
    const QByteArray body = QByteArray::fromStdString(qrSale(paid).dump());
    QNetworkReply *first = http.manager().post(http.request(QStringLiteral("pos/sales"), owner), body);
    QNetworkReply *second = http.manager().post(http.request(QStringLiteral("pos/sales"), owner), body);
    ASSERT_TRUE(testing_support::waitUntil([&] { return first->isFinished() && second->isFinished(); }));
    const auto a = readAnswer(first), b = readAnswer(second);
    first->deleteLater();
    second->deleteLater();
    EXPECT_EQ(std::set<int>({a.status, b.status}), (std::set<int>{201, 409})) << a.body.toStdString() << b.body.toStdString();
    const auto &settled = a.status == 201 ? a : b;
    const auto payment = standin.server().backend().documents().findBy(QStringLiteral("bakong_payments"), QStringLiteral("md5"), Json(paid));
    ASSERT_EQ(payment.size(), 1u);
    EXPECT_EQ(text(payment.front(), "sale_id"), text(settled.data(), "_id"));
    EXPECT_EQ(post(QStringLiteral("pos/sales"), qrSale(paid)).status, 409);
}

TEST_F(PosRoutes, ASaleRetriedWithItsClientReferenceIsMadeOnce) {
    const auto shift = openShift(sid(1, seed::kPosTerminalKind, 1));
    auto &documents = standin.server().backend().documents();
    const std::string plain = sid(1, seed::kPosProductKind, 12).toStdString();
    const auto onHand = [&] {
        return documents.get(QStringLiteral("pos_products"), QString::fromStdString(plain))->at("inventories").at(0).at("quantity").get<qint64>();
    };
    const auto byReference = [&](const char *reference) {
        return documents.findBy(QStringLiteral("pos_sales"), QStringLiteral("client_reference"), Json(reference)).size();
    };
    const qint64 before = onHand();
    Json body = clientSale(shift, {{plain, nullptr, 2, 0.0, priceOf(plain)}});
    body["client_reference"] = "3f1c2a9e-sale-1";
    const auto first = post(QStringLiteral("pos/sales"), body);
    ASSERT_EQ(first.status, 201) << first.body.toStdString();
    // The answer was lost; the counter posts the same sale again, its reference with blanks round
    // it or not: it is one reference.
    for (const char *reference : {"3f1c2a9e-sale-1", "  3f1c2a9e-sale-1\t"}) {
        body["client_reference"] = reference;
        const auto again = post(QStringLiteral("pos/sales"), body);
        ASSERT_EQ(again.status, 200) << again.body.toStdString();
        EXPECT_EQ(text(again.data(), "_id"), text(first.data(), "_id"));
        EXPECT_EQ(text(again.data(), "receipt_number"), text(first.data(), "receipt_number"));
    }
    EXPECT_EQ(byReference("3f1c2a9e-sale-1"), 1u);
    EXPECT_EQ(onHand(), before - 2);

    // The reference belongs to the whole request: the same lines with another tender, customer,
    // coupon, points or card code are another sale, refused in words naming the sale it made.
    struct Changed {
        const char *name;
        std::function<void(Json &)> change;
    };
    const std::vector<Changed> changes{
        {"cash received", [](Json &s) { s["cash_received"] = 20.0; }},
        {"method", [](Json &s) { s["payment_method"] = "card"; s.erase("cash_received"); }},
        {"card auth code", [](Json &s) { s["payment_method"] = "card"; s["card_auth_code"] = "A1"; }},
        {"split", [](Json &s) { s["payment_method"] = "split"; s["split_cash"] = 1.0; s["split_card"] = s["total"].get<double>() - 1.0; }},
        {"line discount", [](Json &s) { s["items"][0]["item_discount_pct"] = 10.0; s["line_items"][0]["discount_pct"] = 10.0; }},
        {"customer", [](Json &s) { s["customer_id"] = sid(1, seed::kPosCustomerKind, 1).toStdString(); }},
        {"coupon", [](Json &s) { s["coupon_code"] = "WELCOME10"; }},
        {"loyalty points", [](Json &s) { s["loyalty_points_used"] = 5; }},
        {"total", [](Json &s) { s["total"] = s["total"].get<double>() + 0.01; }},
        {"shift", [](Json &s) { s["shift_id"] = "66b100000000000000000000"; }},
    };
    for (const auto &changed : changes) {
        Json retried = body;
        changed.change(retried);
        const auto refused = post(QStringLiteral("pos/sales"), retried);
        EXPECT_EQ(refused.status, 409) << changed.name << " " << refused.body.toStdString();
        EXPECT_TRUE(refused.message().contains(text(first.data(), "receipt_number"))) << changed.name;
    }
    EXPECT_EQ(byReference("3f1c2a9e-sale-1"), 1u);
    EXPECT_EQ(onHand(), before - 2);

    // A reference sent with blanks is stored and found without them.
    Json spaced = clientSale(shift, {{plain, nullptr, 1, 0.0, priceOf(plain)}});
    spaced["client_reference"] = " 3f1c2a9e-sale-2 ";
    ASSERT_EQ(post(QStringLiteral("pos/sales"), spaced).status, 201);
    EXPECT_EQ(byReference("3f1c2a9e-sale-2"), 1u);
    spaced["client_reference"] = "3f1c2a9e-sale-2";
    EXPECT_EQ(post(QStringLiteral("pos/sales"), spaced).status, 200);
    EXPECT_EQ(onHand(), before - 3);

    // The reference of one sale never makes or answers another.
    Json other = clientSale(shift, {{plain, nullptr, 3, 0.0, priceOf(plain)}});
    other["client_reference"] = "3f1c2a9e-sale-1";
    const auto refused = post(QStringLiteral("pos/sales"), other);
    EXPECT_EQ(refused.status, 409) << refused.body.toStdString();
    EXPECT_TRUE(refused.message().contains(text(first.data(), "receipt_number"))) << refused.message().toStdString();
    for (const Json &reference : {Json(""), Json("   "), Json(std::string(65, 'r')), Json(7)}) {
        other["client_reference"] = reference;
        EXPECT_EQ(post(QStringLiteral("pos/sales"), other).status, 422) << reference.dump();
    }
    EXPECT_EQ(onHand(), before - 3);
    // Without a reference each post is a sale of its own.
    other.erase("client_reference");
    EXPECT_EQ(post(QStringLiteral("pos/sales"), other).status, 201);
    EXPECT_EQ(post(QStringLiteral("pos/sales"), other).status, 201);
    EXPECT_EQ(onHand(), before - 9);
}

TEST_F(PosRoutes, HistoryReceiptRefundAndOtherStores) {
    const auto shift = openShift(sid(1, seed::kPosTerminalKind, 1));
    const auto created = post(QStringLiteral("pos/sales"), sale(shift));
    const QString id = text(created.data(), "_id");
    const QString today =
        QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("Asia/Phnom_Penh")).toString(QStringLiteral("yyyy-MM-dd"));
    const auto day = [&] {
        return get(QStringLiteral("pos/reports/sales"), query({{"date", today}, {"tz", "Asia/Phnom_Penh"}}));
    };
    ASSERT_EQ(day().data().size(), 1u);
    EXPECT_EQ(get(QStringLiteral("pos/reports/sales"), query({{"date", "2026-13-01"}})).status, 422);
    EXPECT_EQ(get(QStringLiteral("pos/reports/sales"), query({{"tz", "Mars/Olympus"}})).status, 422);

    // The detail: the sale with the people, places and lines it names filled in.
    const auto detail = get(QStringLiteral("pos/sales/") + id);
    ASSERT_EQ(detail.status, 200);
    EXPECT_EQ(text(detail.data().at("sale"), "_id"), id);
    EXPECT_FALSE(detail.data().at("sale").contains("items"));
    EXPECT_EQ(text(detail.data().at("cashier"), "first_name"), QStringLiteral("Sokha"));
    EXPECT_EQ(text(detail.data().at("terminal"), "code"), QStringLiteral("PP01-T1"));
    EXPECT_EQ(text(detail.data().at("shift"), "status"), QStringLiteral("open"));
    EXPECT_TRUE(detail.data().at("customer").is_null());
    EXPECT_EQ(text(detail.data().at("payment"), "method"), QStringLiteral("cash"));
    const Json &line = detail.data().at("lines").at(0);
    EXPECT_FALSE(text(line.at("product_id"), "name").isEmpty());
    EXPECT_EQ(line.at("quantity"), 2);
    EXPECT_DOUBLE_EQ(line.at("line_total").get<double>(), cents(2 * firstPrice()));  // priced by the stand-in
    EXPECT_EQ(line.at("refunded_quantity"), 0);

    const auto receipt = get(QStringLiteral("pos/sales/") + id + QStringLiteral("/receipt"), query({{"format", "json"}}));
    ASSERT_EQ(receipt.status, 200);
    EXPECT_EQ(text(receipt.data().at("sale"), "receipt_number"), QStringLiteral("PP01-000012"));
    EXPECT_EQ(text(receipt.data().at("sale").at("cashier_id"), "last_name"), QStringLiteral("Chan"));
    EXPECT_EQ(text(receipt.data().at("store"), "code"), QStringLiteral("PP01"));
    EXPECT_FALSE(text(receipt.data().at("lines").at(0).at("product_id"), "name").isEmpty());

    // Another store's session finds neither the sale nor its receipt, and cannot refund it.
    const auto shop = signIn(http, standin.appToken(), demo::shop()).accessToken;
    EXPECT_EQ(get(QStringLiteral("pos/sales/") + id, {}, shop).status, 404);
    EXPECT_EQ(get(QStringLiteral("pos/sales/") + id + QStringLiteral("/receipt"), {}, shop).status, 404);
    EXPECT_EQ(post(QStringLiteral("pos/sales/") + id + QStringLiteral("/refund"),
                   {{"items", Json::array()}, {"method", "cash"}, {"reason", "mine"}}, {}, shop)
                  .status,
              404);
    EXPECT_EQ(get(QStringLiteral("pos/reports/sales"), query({{"date", today}}), shop).data().size(), 0u);

    const Json refund{{"items", Json::array()}, {"method", "cash"}, {"refund_method", "cash"}, {"reason", "Damaged"}};
    const auto refunded = post(QStringLiteral("pos/sales/") + id + QStringLiteral("/refund"), refund);
    ASSERT_EQ(refunded.status, 200);
    EXPECT_EQ(text(refunded.data(), "status"), QStringLiteral("refunded"));
    EXPECT_EQ(post(QStringLiteral("pos/sales/") + id + QStringLiteral("/refund"), refund).status, 409);
    EXPECT_EQ(day().data().size(), 0u);
    EXPECT_EQ(get(QStringLiteral("pos/sales/") + id).data().at("lines").at(0).at("refunded_quantity"), 2);
}

// SR01's seeded counter history: a full day today and a few sales on earlier days.
TEST_F(PosRoutes, SeededHistoryAndRefundsOfOtherDays) {
    const auto cashier = signIn(http, standin.appToken(), demo::seller(), demo::storeSiemReapId()).accessToken;
    const QTimeZone zone("Asia/Phnom_Penh");
    const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(zone).date();
    const auto dayOf = [&](const QDate &date, const char *page) {
        return get(QStringLiteral("pos/reports/sales"),
                   query({{"date", date.toString(Qt::ISODate)}, {"tz", "Asia/Phnom_Penh"}, {"page", page}}), cashier);
    };
    const auto first = dayOf(today, "1");
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.data().size(), 20u);
    EXPECT_EQ(first.json.at("meta").at("total"), seed::kSiemReapSalesToday);
    EXPECT_EQ(dayOf(today, "2").data().size(), 5u);
    const auto yesterday = dayOf(today.addDays(-1), "1");
    ASSERT_GE(yesterday.data().size(), 1u);

    std::set<QString> methods;
    for (const auto &date : {today, today.addDays(-1), today.addDays(-2)})
        for (const char *page : {"1", "2"}) {
            const auto answer = dayOf(date, page);
            for (const auto &sale : answer.data()) {
                methods.insert(text(sale.at("payment"), "method"));
                EXPECT_NEAR(sale.at("subtotal").get<double>() - sale.at("discount_total").get<double>(),
                            sale.at("total").get<double>(), 1e-9);
            }
        }
    EXPECT_EQ(methods, (std::set<QString>{"cash", "card", "qr", "split"}));

    // Yesterday's sale stays; today's goes, and only once.
    const Json refund{{"items", Json::array()}, {"method", "cash"}, {"reason", "Damaged"}};
    const QString old = text(yesterday.data().at(0), "_id");
    const auto refused = post(QStringLiteral("pos/sales/") + old + QStringLiteral("/refund"), refund, {}, cashier);
    EXPECT_EQ(refused.status, 422);
    EXPECT_EQ(refused.message(), QStringLiteral("Only sales made today can be refunded"));
    const QString fresh = text(first.data().at(0), "_id");
    openShift(sid(2, seed::kPosTerminalKind, 1), cashier);  // the refund is paid from an open drawer
    Json byItsTender = refund;
    byItsTender["method"] = first.data().at(0).at("payment").at("method");
    EXPECT_EQ(post(QStringLiteral("pos/sales/") + fresh + QStringLiteral("/refund"), byItsTender, {}, cashier).status, 200);
    EXPECT_EQ(post(QStringLiteral("pos/sales/") + fresh + QStringLiteral("/refund"), byItsTender, {}, cashier).status, 409);
    EXPECT_EQ(dayOf(today, "2").data().size(), 4u);
}

TEST_F(PosRoutes, TerminalsPromotionsCustomersAndGrants) {
    const auto created = post(QStringLiteral("pos/terminals"), {{"name", "Kiosk"}, {"code", "K1"}, {"status", "inactive"}});
    ASSERT_EQ(created.status, 201);
    EXPECT_EQ(text(created.data(), "store_id"), demo::storePhnomPenhId());
    EXPECT_EQ(post(QStringLiteral("pos/terminals"), {{"name", "Again"}, {"code", "k1"}}).status, 409);
    EXPECT_EQ(get(QStringLiteral("pos/terminals"), query({{"status", "inactive"}})).data().size(), 2u);
    EXPECT_EQ(get(QStringLiteral("pos/terminals"), query({{"q", "front"}})).data().size(), 1u);
    EXPECT_EQ(get(QStringLiteral("pos/terminals"), query({{"status", "broken"}})).status, 422);
    // Opening a shift on an inactive terminal is refused.
    EXPECT_EQ(post(QStringLiteral("pos/shifts/open"),
                   {{"terminal_id", text(created.data(), "_id").toStdString()}, {"cashier_id", standin::seed::kSellerId},
                    {"opening_float", 0.0}})
                  .status,
              422);

    const auto promotions = get(QStringLiteral("pos/promotions/active"));
    ASSERT_EQ(promotions.data().size(), 2u);
    for (const auto &promotion : promotions.data()) EXPECT_TRUE(promotion.at("active").get<bool>());

    const auto byPhone = get(QStringLiteral("pos/customers/lookup"), query({{"phone", "011 222 333"}}));
    ASSERT_EQ(byPhone.data().size(), 1u);
    EXPECT_EQ(text(byPhone.data().at(0), "name"), QStringLiteral("Srey Pov"));
    EXPECT_GT(byPhone.data().at(0).at("loyalty_points").get<int>(), 0);
    EXPECT_EQ(get(QStringLiteral("pos/customers/lookup"), query({{"name", "vICHEA"}})).data().size(), 1u);
    EXPECT_EQ(get(QStringLiteral("pos/customers/lookup")).data().size(), 0u);

    // The cashier of SR01 sells there but manages no terminals.
    const auto cashier = signIn(http, standin.appToken(), demo::seller(), demo::storeSiemReapId()).accessToken;
    EXPECT_EQ(get(QStringLiteral("pos/terminals"), {}, cashier).data().size(), 1u);
    EXPECT_EQ(post(QStringLiteral("pos/terminals"), {{"name", "Mine"}}, {}, cashier).status, 403);
    EXPECT_EQ(get(QStringLiteral("pos/terminals"), {}, QStringLiteral("not-a-token")).status, 401);
    // So does the second cashier of PP01.
    const auto second = signIn(http, standin.appToken(), demo::cashier()).accessToken;
    EXPECT_EQ(get(QStringLiteral("pos/terminals"), {}, second).data().size(), 4u);
    EXPECT_EQ(post(QStringLiteral("pos/terminals"), {{"name", "Mine"}}, {}, second).status, 403);
}

} // namespace
