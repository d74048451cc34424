/*
 * Exercises refunds, loyalty points, variant stock, product images and variant attributes through
 * HTTP requests, then reads the server's document store directly to see what each request changed.
 * Fixture helpers add products straight into that store, open a shift and build sale bodies; a
 * sale body takes its terminal and shift ids from the opened shift, so the tests that sell open
 * one first. The refund, loyalty and image tests send the requests that must be refused first and
 * show that nothing moved, then send an accepted one against the same records.
 */
#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/pos_seed.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// Money and stock at the counter and in the catalogue: each row is a request over loopback with
// the status, the words and what the stand-in stored after it.
namespace counter_money_rules_test {

using testing_support::StandinServer;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

QString cmId(int store, int kind, int number) { return seed::posSeedId(store, kind, number); }
// Rounds to whole cents, because products of doubles drift: 3 * 1.20 can come out a hair under
// 3.60, and rounding 360 hundredths brings it back.
double cmCents(double amount) { return std::round(amount * 100.0) / 100.0; }

// Holds one server, one signed-in seller and a direct view of the server's records. Each member
// below is initialised from those above it, so their order must be kept.
struct CounterMoneyRules : ::testing::Test {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    QString owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;
    // This refers to the store inside the running server, so a test can arrange or read records
    // without a request. Declared after standin, it is never used once the server has gone.
    standin::DocumentStore &documents = standin.server().backend().documents();
    // Added products are stocked in the warehouse of the first seeded product's first inventory
    // row, so that product must keep at least one row.
    Json warehouse = documents.get(QStringLiteral("pos_products"), cmId(1, seed::kPosProductKind, 1))
                         ->at("inventories").at(0).at("warehouse_id");

    HttpAnswer send(const QByteArray &method, const QString &path, const std::optional<Json> &body = std::nullopt) {
        return http.send(method, path, body, owner);
    }
    // Failures are recorded with EXPECT because ASSERT returns without a value and cannot be used
    // in a function that returns one.
    Json openShift() {
        const auto answer = send("POST", QStringLiteral("pos/shifts/open"),
                                 Json{{"terminal_id", cmId(1, seed::kPosTerminalKind, 1).toStdString()},
                                      {"cashier_id", standin::seed::kSellerId},
                                      {"opening_float", 20.0}});
        EXPECT_EQ(answer.status, 201) << answer.body.toStdString();
        return answer.data().at("shift");
    }
    // Asks the server afresh on each call, so figures taken before a refund have to be fetched
    // again after it.
    Json summaryOf(const Json &shift) {
        return send("GET", QStringLiteral("pos/shifts/") + text(shift, "_id") + QStringLiteral("/summary")).data();
    }
    // A missing document reads as null Json instead of failing here, so a later at() on it is what
    // throws.
    Json stored(const QString &collection, const QString &id) { return documents.get(collection, id).value_or(Json()); }
    Json product(const std::string &id) { return stored(QStringLiteral("pos_products"), QString::fromStdString(id)); }

    // A PP01 product at `price`; with `sizes`, one variant of each size holding `stock`.
    std::string addProduct(const char *name, double price, qint64 stock, const QStringList &sizes = {}) {
        // The two arrays grow together: each size adds a variant and the stock row that points to
        // it by variant_id.
        Json variants = Json::array(), rows = Json::array();
        for (const auto &size : sizes) {
            // Ids follow from the size, so size M becomes var-M; the tests name variants by that
            // form.
            const std::string id = (QStringLiteral("var-") + size).toStdString();
            variants.push_back({{"_id", id}, {"name", size.toStdString()}, {"sku", "SKU-" + size.toStdString()},
                                {"price", price}, {"attributes", {{"Size", size.toStdString()}}},
                                {"options", {{"Size", size.toStdString()}}}, {"stock_quantity", double(stock)}});
            rows.push_back({{"warehouse_id", warehouse}, {"variant_id", id}, {"quantity", stock}});
        }
        // A product without sizes still needs one row, with a null variant_id, or it would have no
        // stock to sell.
        if (sizes.isEmpty()) rows.push_back({{"warehouse_id", warehouse}, {"variant_id", nullptr}, {"quantity", stock}});
        // The record goes directly into the store and not through the product endpoints, so these
        // fields must already be consistent with one another.
        return documents
            .create(QStringLiteral("pos_products"), {{"store_id", standin::seed::kStorePhnomPenhId},
                                                      {"name", name},
                                                      {"selling_price", price},
                                                      {"has_variants", !sizes.isEmpty()},
                                                      {"inventories", rows},
                                                      {"variants", variants}})
            .at("_id")
            .get<std::string>();
    }
    // Adds up the rows of all warehouses and variants: two sizes of 10 give 20.
    qint64 held(const Json &stock) {
        qint64 total = 0;
        for (const auto &row : stock.at("inventories")) total += row.at("quantity").get<qint64>();
        return total;
    }
    // A row that has no variant_id reads as null and so matches no variant name.
    bool hasRowOf(const std::string &productId, const char *variantId) {
        const Json stock = product(productId);
        for (const auto &row : stock.at("inventories"))
            if (row.value("variant_id", Json()) == variantId) return true;
        return false;
    }
    // The write-offs the stock history holds for a product, as quantities.
    std::vector<qint64> writeOffs(const std::string &productId) {
        // Quantities keep their sign, so stock written off is negative: nine units removed appear
        // as -9. Movements of other types, such as those of sales, are passed over.
        std::vector<qint64> out;
        for (const auto &movement :
             documents.findBy(QStringLiteral("inventory_transactions"), QStringLiteral("product_id"), Json(productId)))
            if (movement.value("transaction_type", Json()) == "ADJUST") out.push_back(movement.at("quantity").get<qint64>());
        return out;
    }

    // One line of `quantity` units at `price`, paid by `method` (a split pays `splitCash` in cash).
    static Json saleBody(const Json &shift, const std::string &productId, int quantity, double price,
                         const char *method = "cash", double splitCash = 0.0, const Json &variant = nullptr) {
        // The same figure serves as subtotal and total, since these bodies carry no discount: 2
        // units at 2.00 give 4.00 for both.
        const double total = cmCents(quantity * price);
        Json line{{"product_id", productId}, {"quantity", quantity}, {"unit_price", price}};
        // Without a variant the key is left out altogether and not sent as null.
        if (!variant.is_null()) line["variant_id"] = variant;
        Json body{{"terminal_id", shift.at("terminal_id")}, {"shift_id", shift.at("_id")},
                  {"items", Json::array({line})},           {"payment_method", method},
                  {"payment", {{"method", method}}},         {"subtotal", total},
                  {"discount_total", 0.0},                  {"total", total}};
        // The 100.00 handed over must cover the total; the dearest cash sale in these tests is
        // 9.00.
        if (std::string(method) == "cash") body["payment"]["cash_received"] = 100.0;
        // The card share is what the cash share leaves, so the two add up to the total: 4.00 with
        // 1.00 in cash puts 3.00 on the card.
        if (std::string(method) == "split") {
            body["split_cash"] = splitCash;
            body["split_card"] = cmCents(total - splitCash);
        }
        return body;
    }
    Json sold(const Json &body) {
        const auto answer = send("POST", QStringLiteral("pos/sales"), body);
        EXPECT_EQ(answer.status, 201) << answer.body.toStdString();
        return answer.status == 201 ? answer.data() : Json::object();
    }
    // An empty items list asks for the whole sale back, while a filled one names products and
    // quantities. The tender is sent under both keys, method and refund_method, so the two always
    // agree.
    HttpAnswer refund(const Json &sale, const char *method, const Json &items = Json::array()) {
        return send("POST", QStringLiteral("pos/sales/") + text(sale, "_id") + QStringLiteral("/refund"),
                    Json{{"items", items}, {"method", method}, {"refund_method", method}, {"reason", "Returned"}});
    }
    std::size_t refundsOf(const Json &sale) {
        return documents.findBy(QStringLiteral("pos_refunds"), QStringLiteral("sale_id"), sale.at("_id")).size();
    }
};

TEST_F(CounterMoneyRules, ARefundGoesBackByTheTenderTheSaleWasPaidWith) {
    const Json shift = openShift();
    const std::string cake = addProduct("Rice Cake", 1.20, 100), tea = addProduct("Jasmine Tea", 2.00, 100);
    const Json cash1 = sold(saleBody(shift, cake, 1, 1.20)), cash2 = sold(saleBody(shift, cake, 1, 1.20)),
               cash3 = sold(saleBody(shift, cake, 1, 1.20));
    const Json card = sold(saleBody(shift, tea, 1, 2.00, "card"));
    const Json split = sold(saleBody(shift, tea, 2, 2.00, "split", 1.00));
    // Counted after the sales, so any unit that a refused refund put back would show as a
    // difference.
    const qint64 cakesLeft = held(product(cake));

    struct Row {
        const char *name;
        // A reference, so the sale it is bound to has to outlive the table.
        const Json &sale;
        const char *method;
        const char *words;
    };
    // Each cash row uses a sale of its own, so a refund wrongly accepted in one row cannot change
    // the outcome of the next.
    const Row refused[] = {
        {"a cash sale by split", cash1, "split", "paid by cash: refund it by cash, not by split"},
        {"a cash sale by qr", cash2, "qr", "paid by cash: refund it by cash, not by qr"},
        {"a cash sale by card", cash3, "card", "paid by cash: refund it by cash, not by card"},
        {"a card sale by cash", card, "cash", "paid by card"},
        {"a split sale by card", split, "card", "paid by split"},
    };
    for (const auto &row : refused) {
        SCOPED_TRACE(row.name);
        const auto answer = refund(row.sale, row.method);
        EXPECT_EQ(answer.status, 422) << answer.body.toStdString();
        EXPECT_TRUE(answer.message().contains(text(row.sale, "receipt_number"))) << answer.message().toStdString();
        EXPECT_TRUE(answer.message().contains(QLatin1String(row.words))) << answer.message().toStdString();
        // Three places could betray a half-made refund: the sale's status, its refund field and a
        // record in pos_refunds. All three are checked.
        const Json after = stored(QStringLiteral("pos_sales"), text(row.sale, "_id"));
        EXPECT_EQ(text(after, "status"), QStringLiteral("completed"));
        EXPECT_FALSE(after.contains("refund"));
        EXPECT_EQ(refundsOf(row.sale), 0u);
    }
    EXPECT_EQ(held(product(cake)), cakesLeft);
    Json figures = summaryOf(shift);
    // Three cakes at 1.20 make 3.60, and the split sale adds its cash share of 1.00.
    EXPECT_DOUBLE_EQ(figures.at("cash_sales").get<double>(), 3.60 + 1.00);
    // The card sale gives 2.00 and the split sale's other share gives 3.00.
    EXPECT_DOUBLE_EQ(figures.at("card_sales").get<double>(), 2.00 + 3.00);
    EXPECT_DOUBLE_EQ(figures.at("qr_sales").get<double>(), 0.0);

    // By their own tender: the card sale to the card, one of the split sale's two units in its shares.
    ASSERT_EQ(refund(cash1, "cash").status, 200);
    ASSERT_EQ(refund(card, "card").status, 200);
    const auto half = refund(split, "split", Json::array({{{"product_id", tea}, {"quantity", 1}}}));
    ASSERT_EQ(half.status, 200) << half.body.toStdString();
    // One of two units is half of the 4.00 paid. Each tender gives back half its share: 0.50 of
    // the 1.00 in cash and 1.50 of the 3.00 by card.
    EXPECT_DOUBLE_EQ(half.data().at("refund").at("amount").get<double>(), 2.00);
    EXPECT_DOUBLE_EQ(half.data().at("refund").at("cash_amount").get<double>(), 0.50);
    figures = summaryOf(shift);
    // One cake refunded leaves 3.60 - 1.20 = 2.40, and the split share falls from 1.00 to 0.50,
    // which makes 2.90.
    EXPECT_DOUBLE_EQ(figures.at("cash_sales").get<double>(), 2.40 + 1.00 - 0.50);
    // The card sale has been refunded in full and drops out, leaving 1.50 of the split sale's card
    // share.
    EXPECT_DOUBLE_EQ(figures.at("card_sales").get<double>(), 3.00 - 1.50);
    EXPECT_DOUBLE_EQ(figures.at("qr_sales").get<double>(), 0.0);
}

// Points need a customer who holds enough of them. Refused requests must store no sale and leave
// the customer record equal to its snapshot; an accepted one takes the points once, even when it
// is sent twice.
TEST_F(CounterMoneyRules, LoyaltyPointsAreACustomersOwnAndComeOffTheirBalance) {
    const Json shift = openShift();
    const std::string cake = addProduct("Rice Cake", 1.20, 100);
    const QString customer = cmId(1, seed::kPosCustomerKind, 1);
    const Json before = stored(QStringLiteral("pos_customers"), customer);
    // The second refusal's expected words spell out 1250 and 1251, so the seeded balance has to be
    // 1250 although the other checks are relative to it.
    const qint64 balance = before.at("loyalty_points").get<qint64>();
    ASSERT_GT(balance, 100);
    const auto sales = [&] {
        return documents.findBy(QStringLiteral("pos_sales"), QStringLiteral("store_id"), Json(standin::seed::kStorePhnomPenhId)).size();
    };
    // A null customer leaves customer_id out of the body. The total stays at the full 1.20
    // whatever number of points is named.
    const auto withPoints = [&](const Json &customerId, qint64 points) {
        Json body = saleBody(shift, cake, 1, 1.20);
        if (!customerId.is_null()) body["customer_id"] = customerId;
        body["loyalty_points_used"] = points;
        return body;
    };

    struct Row {
        const char *name;
        Json body;
        const char *words;
    };
    const Row refused[] = {
        {"points with no customer", withPoints(nullptr, 999999), "loyalty_points_used needs a customer"},
        {"more than the customer holds", withPoints(customer.toStdString(), balance + 1),
         "holds 1250 loyalty points; 1251 cannot be spent"},
    };
    const std::size_t salesBefore = sales();
    for (const auto &row : refused) {
        SCOPED_TRACE(row.name);
        const auto answer = send("POST", QStringLiteral("pos/sales"), row.body);
        EXPECT_EQ(answer.status, 422) << answer.body.toStdString();
        EXPECT_TRUE(answer.message().contains(QLatin1String(row.words))) << answer.message().toStdString();
        EXPECT_EQ(sales(), salesBefore);
        // Comparing the whole record catches a change in any field, not just in the balance.
        EXPECT_EQ(stored(QStringLiteral("pos_customers"), customer), before);
    }

    // Spent within the balance: taken off it once, a retry of the same request spending nothing more.
    Json spending = withPoints(customer.toStdString(), 250);
    // The reference is what lets the server recognise the second post as the same request: it
    // answers 200 where the first got 201.
    spending["client_reference"] = "points-sale-1";
    const auto made = send("POST", QStringLiteral("pos/sales"), spending);
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    EXPECT_EQ(made.data().at("loyalty_points_used"), 250);
    EXPECT_EQ(send("POST", QStringLiteral("pos/sales"), spending).status, 200);
    const Json after = stored(QStringLiteral("pos_customers"), customer);
    // 1250 - 250 = 1000; had the retry spent again, 750 would remain.
    EXPECT_EQ(after.at("loyalty_points"), balance - 250);
    // A hundred points are worth one unit of money, so 1000 points read as 10.00, and the stored
    // value must follow the balance.
    EXPECT_DOUBLE_EQ(after.at("points_value").get<double>(), cmCents(double(balance - 250) / 100.0));
}

// A refund can arrive after the variant it sold was deleted. The money is still returned, but no
// stock row may come back for a variant the product no longer has.
TEST_F(CounterMoneyRules, NoStockRowNamesAVariantTheProductLacks) {
    const Json shift = openShift();
    const std::string shirt = addProduct("Linen Shirt", 9.00, 10, {QStringLiteral("M"), QStringLiteral("L")});
    const Json sale = sold(saleBody(shift, shirt, 1, 9.00, "cash", 0.0, "var-M"));
    const QString variants = QStringLiteral("products/") + QString::fromStdString(shirt) + QStringLiteral("/variants/");
    ASSERT_EQ(send("DELETE", variants + QStringLiteral("var-M")).status, 200);
    // Ten of size M less the one sold leaves nine, and the deletion has to record exactly those.
    EXPECT_EQ(writeOffs(shirt), std::vector<qint64>{-9});

    // The money goes back; the unit goes back to no stock, and the answer says so.
    const auto refunded = refund(sale, "cash");
    ASSERT_EQ(refunded.status, 200) << refunded.body.toStdString();
    EXPECT_TRUE(refunded.message().contains(QLatin1String("back to no stock"))) << refunded.message().toStdString();
    EXPECT_TRUE(refunded.message().contains(QLatin1String("1 x Linen Shirt (M)"))) << refunded.message().toStdString();
    EXPECT_EQ(text(refunded.data(), "status"), QStringLiteral("refunded"));
    EXPECT_DOUBLE_EQ(refunded.data().at("refunded_total").get<double>(), 9.00);
    EXPECT_FALSE(hasRowOf(shirt, "var-M"));
    // These are the ten of size L; a unit wrongly restocked would make eleven.
    EXPECT_EQ(held(product(shirt)), 10);
}

// Removing a variant must take its stock off the product and leave one ADJUST movement for each
// variant removed, both on a draft and on a finished product.
TEST_F(CounterMoneyRules, RemovedVariantsTakeTheirStockWithAMovement) {
    // A draft's variants discarded in the wizard: the product made from it holds only its own stock.
    const auto draftAnswer = send("POST", QStringLiteral("products/draft"), Json{{"device_id", "money-device"}});
    ASSERT_TRUE(draftAnswer.status == 200 || draftAnswer.status == 201) << draftAnswer.body.toStdString();
    const std::string draft = text(draftAnswer.data(), "_id").toStdString();
    const QString draftPath = QStringLiteral("products/") + QString::fromStdString(draft);
    const Json twoSizes = Json::array({{{"attributes", {{"Size", "S"}}}, {"price", 2.0}, {"stock", 10}},
                                       {{"attributes", {{"Size", "M"}}}, {"price", 2.0}, {"stock", 10}}});
    ASSERT_EQ(send("PATCH", draftPath, Json{{"variants", twoSizes}}).status, 200);
    ASSERT_EQ(held(product(draft)), 20);
    // An empty list is a real edit that removes every variant, unlike a body without the variants
    // key.
    const auto discarded = send("PATCH", draftPath, Json{{"variants", Json::array()}});
    ASSERT_EQ(discarded.status, 200) << discarded.body.toStdString();
    EXPECT_EQ(held(product(draft)), 0);
    // Two movements of -10 are expected, one for each variant, and not a single one of -20.
    EXPECT_EQ(writeOffs(draft), (std::vector<qint64>{-10, -10}));
    const auto created = send("POST", draftPath, Json{{"name", "Plain Tee"}, {"initial_stock", Json::array({{{"warehouse_id", warehouse}, {"quantity", 5}}})}});
    ASSERT_EQ(created.status, 201) << created.body.toStdString();
    // Only the initial stock of 5 counts; stock left over from the discarded variants would raise
    // it to 25.
    EXPECT_EQ(held(product(draft)), 5);

    // An edit that removes some variants, then all of them, in one write each.
    const std::string shirt = addProduct("Linen Shirt", 9.00, 10, {QStringLiteral("M"), QStringLiteral("L")});
    const QString path = QStringLiteral("products/") + QString::fromStdString(shirt);
    // The list names the variants to keep, so sending var-L alone removes var-M with its ten
    // units.
    ASSERT_EQ(send("PATCH", path, Json{{"variants", Json::array({{{"id", "var-L"}}})}}).status, 200);
    EXPECT_FALSE(hasRowOf(shirt, "var-M"));
    EXPECT_EQ(held(product(shirt)), 10);
    EXPECT_EQ(writeOffs(shirt), std::vector<qint64>{-10});
    ASSERT_EQ(send("PATCH", path, Json{{"variants", Json::array()}}).status, 200);
    EXPECT_EQ(held(product(shirt)), 0);
    EXPECT_EQ(product(shirt).at("has_variants"), false);
    // The earlier movement stays in the history and the removal of var-L adds its own.
    EXPECT_EQ(writeOffs(shirt), (std::vector<qint64>{-10, -10}));
}

// An images list is taken or refused as a whole: one entry that is not an image of the product
// must leave the stored record untouched.
TEST_F(CounterMoneyRules, AnImagesEntryThatIsNoImageIsRefusedAndRemovesNothing) {
    const QString id = cmId(1, seed::kPosProductKind, 1);
    documents.update(QStringLiteral("pos_products"), id,
                     {{"images", Json::array({{{"image_id", "img-a"}, {"url", "https://cdn.test/a.jpg"}, {"is_cover", true}},
                                              {{"image_id", "img-b"}, {"url", "https://cdn.test/b.jpg"}, {"is_cover", false}}})},
                      {"image", "https://cdn.test/a.jpg"},
                      {"thumbnail_url", "https://cdn.test/a.jpg"}});
    // Taken after the two images are written, so the comparison in the loop covers them as well.
    const Json before = stored(QStringLiteral("pos_products"), id);
    struct Row {
        const char *name;
        Json images;
        const char *words;
    };
    // The second row starts with an image the product does have, which shows that a good entry
    // does not let the rest of its list through.
    const Row refused[] = {
        {"a script address", Json::array({"javascript:alert(1)"}), "javascript:alert(1), which is no image of this product"},
        {"a kept image and a stranger", Json::array({"img-a", "https://elsewhere.test/x.jpg"}), "no image of this product"},
        {"a number", Json::array({42}), "42 is neither"},
        {"an object without an address", Json::array({{{"caption", "front"}}}), "is neither"},
    };
    for (const auto &row : refused) {
        SCOPED_TRACE(row.name);
        const auto answer = send("PATCH", QStringLiteral("products/") + id, Json{{"images", row.images}});
        EXPECT_EQ(answer.status, 422) << answer.body.toStdString();
        EXPECT_TRUE(answer.message().contains(QLatin1String(row.words))) << answer.message().toStdString();
        EXPECT_EQ(stored(QStringLiteral("pos_products"), id), before);
    }
    // Naming the images it keeps still keeps them.
    const auto kept = send("PATCH", QStringLiteral("products/") + id, Json{{"images", Json::array({"img-b", "img-a"})}});
    ASSERT_EQ(kept.status, 200) << kept.body.toStdString();
    // The ids were sent in reverse order, but only their number is checked here.
    EXPECT_EQ(stored(QStringLiteral("pos_products"), id).at("images").size(), 2u);
}

// Attribute values are compared by how they read: spacing, letter case and invisible characters do
// not make a new variant, whether it is added alone or in a list.
TEST_F(CounterMoneyRules, AttributeValuesThatReadTheSameAreOneVariant) {
    const QString id = cmId(1, seed::kPosProductKind, 2);
    const QString variants = QStringLiteral("products/") + id + QStringLiteral("/variants");
    // A product without a variants field counts as having none. The count of 1 below relies on the
    // seeded product starting empty.
    const auto count = [&] { return stored(QStringLiteral("pos_products"), id).value("variants", Json::array()).size(); };
    ASSERT_EQ(send("POST", variants, Json{{"price", 5}, {"attributes", {{"Size", "Extra Large"}}}}).status, 201);
    // The four spellings differ from the first by a doubled space, a no-break space, lower case,
    // and upper case with a tab and a trailing zero-width space.
    for (const char *same : {"Extra  Large", "Extra\u00a0Large", "extra large", "EXTRA\tLARGE\u200b"}) {
        SCOPED_TRACE(same);
        const auto answer = send("POST", variants, Json{{"price", 5}, {"attributes", {{"Size", same}}}});
        EXPECT_EQ(answer.status, 409) << answer.body.toStdString();
        EXPECT_EQ(answer.json.value("error_code", Json()), "duplicate_variant");
        EXPECT_EQ(count(), 1u);
    }
    // A list sent whole is held to the same rule.
    const auto bulk = send("PATCH", QStringLiteral("products/") + id,
                           Json{{"variants", Json::array({{{"price", 5}, {"attributes", {{"Colour", "Sky Blue"}}}},
                                                          {{"price", 5}, {"attributes", {{"Colour", "sky\u00a0blue"}}}}})}});
    EXPECT_EQ(bulk.status, 409) << bulk.body.toStdString();
    // The refused list replaced nothing: the Extra Large variant is still the only one.
    EXPECT_EQ(count(), 1u);
}

} // namespace counter_money_rules_test
