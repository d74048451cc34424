// Counter sales at the stand-in: checked, numbered and stored, priced from the catalogue to the
// cent, flash sales and coupons, stock on hand, QR settlement, and a retried sale made once.

#include "pos_routes_fixture.h"

namespace {

// Order matters here. The refused bodies go first and the accepted sales follow, so the expected
// receipt numbers 12 and 13 hold only if a refused sale uses up no number and no other sale is
// posted in between.
TEST_F(PosRoutes, SalesAreCheckedNumberedStoredAndLowerStock) {
    const auto shift = openShift(sid(1, seed::kPosTerminalKind, 1));
    // Adds up the quantity of every stock row in the barcode answer, so the result falls by the
    // units sold whichever row the sale draws on.
    const auto stockOf = [&](int number) {
        const auto answer = get(QStringLiteral("pos/products/barcode/") + seed::posSeedBarcode(1, number));
        qint64 stock = 0;
        for (const auto &row : answer.data().at("inventories")) stock += row.at("quantity").get<qint64>();
        return stock;
    };
    const qint64 before = stockOf(1);

    // Each case turns a valid body into one with a single defect; status is the answer that defect
    // must get.
    struct Bad {
        const char *name;
        std::function<void(Json &)> change;
        int status;
    };
    // An unknown shift answers 404, while the other defects answer 422. The product of store 3 and
    // the second terminal are ids built like valid ones, so those two cases turn on which store or
    // terminal the record belongs to, not on a malformed id.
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
    // The body is built afresh in each pass, so a change made by one case cannot leak into the
    // next.
    for (const auto &bad : refused) {
        Json body = sale(shift);
        bad.change(body);
        EXPECT_EQ(post(QStringLiteral("pos/sales"), body).status, bad.status) << bad.name;
    }
    // Read once after all the refusals: had any of them lowered stock, the sum would differ from
    // the one taken before the loop.
    EXPECT_EQ(stockOf(1), before);

    // Two units, so the total must be twice the first product's price and the stock must fall by
    // two, not by one for each line.
    Json first = sale(shift, 2);
    first["note"] = "kept as sent";
    const auto created = post(QStringLiteral("pos/sales"), first);
    // An ASSERT, because the checks below read fields of the created sale that a refused post
    // would not give.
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
    // Keeps the whole product as it was before the sale, since each of its stock rows is compared
    // one by one afterwards.
    const auto garmentBefore = get(QStringLiteral("pos/products"), query({{"q", "APP-0222"}})).data().at(0);
    const std::string variantId = garmentBefore.at("variants").at(0).at("_id").get<std::string>();
    variantSale["items"][0]["variant_id"] = variantId;
    // The variant may be priced apart from its product, so the unit price has to be looked up with
    // the variant id. With a quantity of one the total equals that price, and both must be
    // replaced together to agree.
    variantSale["items"][0]["unit_price"] = priceOf(garment.toStdString(), variantId);
    variantSale["total"] = variantSale["items"][0]["unit_price"];
    const auto second = post(QStringLiteral("pos/sales"), variantSale);
    ASSERT_EQ(second.status, 201) << second.body.toStdString();
    EXPECT_EQ(text(second.data(), "receipt_number"), QStringLiteral("PP01-000013"));
    const auto garmentAfter = get(QStringLiteral("pos/products"), query({{"q", "APP-0222"}})).data().at(0);
    // Rows are matched by position, so this relies on both answers listing them in the same order.
    // The row of the sold variant must be one lower and every other row unchanged; a variant with
    // two rows would fail here, as both would be expected to fall.
    for (std::size_t i = 0; i < garmentAfter.at("inventories").size(); ++i) {
        const auto &row = garmentAfter.at("inventories").at(i);
        const qint64 was = garmentBefore.at("inventories").at(i).at("quantity").get<qint64>();
        EXPECT_EQ(row.at("quantity").get<qint64>(), row.at("variant_id") == variantId ? was - 1 : was);
    }

    // Receipt numbers count per store.
    const auto shop = signIn(http, standin.appToken(), demo::shop()).accessToken;
    // The shift is opened with the second store's token and store id, and the sale below is posted
    // with that token too. Its number starts at 1 although the first store has just reached 13.
    const auto theirShift = openShift(sid(3, seed::kPosTerminalKind, 1), shop, standin::seed::kShopId);
    const auto theirs = post(QStringLiteral("pos/sales"),
                             sale(theirShift, 1, sid(3, seed::kPosProductKind, 1).toStdString().c_str()), {}, shop);
    ASSERT_EQ(theirs.status, 201) << theirs.body.toStdString();
    EXPECT_EQ(text(theirs.data(), "receipt_number"), QStringLiteral("BB01-000001"));
}

// One line of a counter sale as the client sends it.
struct CounterLine {
    // Product id as text, in the form sid() gives after toStdString().
    std::string product;
    // Null means the product itself is sold; clientSale then leaves the variant_id key out instead
    // of sending a null.
    Json variant = nullptr;
    int quantity = 1;
    // In percent, not as a fraction: 12.5 takes an eighth off the line.
    double discountPct = 0.0;
    // Price of one unit before the line's discount. The caller supplies it, so a test can claim a
    // price the server should refuse.
    double unitPrice = 0.0;
};

// The sale body the checkout builds and the repository reshapes: the cart's lines in both forms,
// each figure under both of its names, to the cent.
Json clientSale(const Json &shift, const std::vector<CounterLine> &lines, double couponOff = 0.0) {
    // Rounds to whole cents, halves away from zero. It is applied after every step below, so that
    // binary fractions do not build up over the lines; within this function it hides the cents()
    // the tests use.
    const auto cents = [](double amount) { return std::round(amount * 100.0) / 100.0; };
    Json lineItems = Json::array(), items = Json::array();
    double subtotal = 0.0, discount = 0.0;
    for (const auto &line : lines) {
        // For example, 2 units at 4.99 with 12.5 % off: gross is 9.98, the discount 1.2475, and
        // 8.7325 rounds to a line total of 8.73. The max keeps a discount above 100 % from giving
        // a negative line.
        const double gross = cents(line.quantity * line.unitPrice);
        const double lineTotal = std::max(cents(gross - line.discountPct / 100.0 * gross), 0.0);
        Json shown{{"product_id", line.product}};
        Json item{{"product_id", line.product}};
        // One assignment fills both forms of the line, so they cannot name different variants.
        if (!line.variant.is_null()) shown["variant_id"] = item["variant_id"] = line.variant;
        shown.update({{"qty", line.quantity}, {"unit_price", line.unitPrice}, {"discount_pct", line.discountPct},
                      {"line_total", lineTotal}});
        // This form carries other key names for quantity and discount, and a tax but no line
        // total; a test that wants a line total here has to add one.
        item.update({{"quantity", line.quantity}, {"unit_price", line.unitPrice}, {"item_discount_pct", line.discountPct},
                     {"tax_amount", 0.0}});
        lineItems.push_back(shown);
        items.push_back(item);
        // The subtotal is taken before discounts, and the discount is what rounding really left
        // off: with gross 9.98 and line total 8.73 it grows by 1.25, not by 1.2475. That way
        // subtotal less discount equals the sum of the line totals.
        subtotal = cents(subtotal + gross);
        discount = cents(discount + cents(gross - lineTotal));
    }
    // The coupon shares one figure with the line discounts. With a subtotal of 20.00, line
    // discounts of 1.25 and 2.00 off by coupon, the discount is 3.25 and the total 16.75.
    discount = cents(discount + couponOff);
    const double total = cents(subtotal - discount);
    // The discount, the tax and the cash received each appear twice under this object, so a test
    // that changes one copy alone creates a disagreement. The 1000.00 in cash covers totals up to
    // that amount; a test for short cash has to lower both copies.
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

// Every refused body is the good one with a change, and the good one is posted unchanged at the
// end. Its 201 shows that the refusals came from the changes and not from something else in the
// body.
TEST_F(PosRoutes, SalesArePricedFromTheCatalogueAndTheirFiguresCheckedToTheCent) {
    const auto shift = openShift(sid(1, seed::kPosTerminalKind, 1));
    auto &documents = standin.server().backend().documents();
    // Counts the store's sales in the server's own documents, not through a route, so a sale that
    // was answered with a refusal but stored all the same would still be seen.
    const auto storedSales = [&] {
        return documents.findBy(QStringLiteral("pos_sales"), QStringLiteral("store_id"), Json(standin::seed::kStorePhnomPenhId)).size();
    };
    const std::string plain = sid(1, seed::kPosProductKind, 12).toStdString();  // active, on no flash sale
    const std::string garment = sid(1, seed::kPosProductKind, seed::kPhnomPenhProductCount).toStdString();
    // A size dearer than the garment's own price.
    Json variant;
    const Json garmentRecord = *documents.get(QStringLiteral("pos_products"), QString::fromStdString(garment));
    // Takes the first variant that costs strictly more than the product; the null check keeps
    // later ones from replacing it.
    for (const auto &candidate : garmentRecord.at("variants"))
        if (candidate.at("price").get<double>() > priceOf(garment) && variant.is_null()) variant = candidate.at("_id");
    // Without a dearer variant, the case that charges the product's price for the variant would
    // have no wrong price to offer.
    ASSERT_FALSE(variant.is_null());
    const std::vector<CounterLine> lines{{plain, nullptr, 3, 0.0, priceOf(plain)},
                                         {garment, variant, 2, 12.5, priceOf(garment, variant)}};
    const Json good = clientSale(shift, lines);
    const std::size_t before = storedSales();

    // Besides the status, the message must contain the text in named, so a body refused for an
    // unrelated reason does not pass as this case.
    struct Refused {
        const char *name;
        std::function<void(Json &)> change;
        const char *named;  // what the refusal names
    };
    // Most figures are off by as little as one cent, or changed in only one of their two places,
    // so a check with a wider tolerance or one that reads a single copy would let a case through.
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
             // The two parts come to one cent less than the total: for a total of 20.00, 1.00 in
             // cash and 18.99 by card make 19.99.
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

    // The same body the cases were copied from; each case changed its own copy, so it is still as
    // built.
    const auto created = post(QStringLiteral("pos/sales"), good);
    ASSERT_EQ(created.status, 201) << created.body.toStdString();
    // From here on this name stands for the stored sale and hides the sale() helper used in the
    // first test.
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
    // Takes the number of the flash sale, not of the product: the ended sale on product 10 is
    // flashPrice(5).
    const auto flashPrice = [&](int number) {
        return documents.get(QStringLiteral("flash_sales"), seed::flashSaleSeedId(number))->at("sale_price").get<double>();
    };
    const auto product = [](int number) { return sid(1, seed::kPosProductKind, number).toStdString(); };
    // A case is a single undiscounted unit, so the unit price it claims is all that decides
    // between 201 and 422.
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
    // While the flash sale runs both its price and the catalogue price are accepted; outside its
    // time the flash price is refused.
    for (const auto &c : cases) {
        const auto answer = post(QStringLiteral("pos/sales"), clientSale(shift, {c.line}));
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body.toStdString();
    }

    // NEWYEAR10 takes 10 % off what the lines come to; the cart never applies it, so a sale that
    // names it may leave it out, but takes nothing in between.
    const CounterLine line{product(12), nullptr, 2, 0.0, priceOf(product(12))};
    // For example, two units at 5.00 come to 10.00 and the coupon takes 1.00. The line is rounded
    // before the percentage is taken, then the result again.
    const double off = cents(cents(2 * line.unitPrice) * 0.10);
    // Reads the coupon again at each call, so it shows the count as the latest sale left it.
    const auto usedCount = [&] { return documents.get(QStringLiteral("coupons"), seed::couponSeedId(1))->at("used_count").get<int>(); };
    const int usedBefore = usedCount();
    // The claimed amount goes into the body's discount and lowers its total, while the code only
    // names the coupon. The two can therefore be set against each other.
    const auto withCoupon = [&](double claimed, const char *code) {
        Json body = clientSale(shift, {line}, claimed);
        body["coupon_code"] = code;
        return post(QStringLiteral("pos/sales"), body);
    };
    // Sent in lower case, yet it must find the same coupon as the upper-case code below.
    const auto taken = withCoupon(off, "newyear10");
    ASSERT_EQ(taken.status, 201) << taken.body.toStdString();
    EXPECT_DOUBLE_EQ(taken.data().at("coupon_discount").get<double>(), off);
    EXPECT_EQ(text(taken.data(), "coupon_id"), seed::couponSeedId(1));
    EXPECT_EQ(usedCount(), usedBefore + 1);
    // The coupon is named but nothing is taken off: the sale is made at full price, and the
    // coupon's use is not counted.
    const auto leftOut = withCoupon(0.0, "NEWYEAR10");
    ASSERT_EQ(leftOut.status, 201) << leftOut.body.toStdString();
    EXPECT_DOUBLE_EQ(leftOut.data().at("coupon_discount").get<double>(), 0.0);
    EXPECT_EQ(usedCount(), usedBefore + 1);
    // Half the coupon's worth is neither of the two accepted amounts. In the example above that
    // would be 0.50, where only 0.00 or 1.00 will do.
    EXPECT_EQ(withCoupon(cents(off / 2), "NEWYEAR10").status, 422);
    EXPECT_EQ(withCoupon(off, "NO-SUCH-CODE").status, 422);
}

// The products are created here with known stock, so the exact counts below do not depend on the
// seeded quantities.
TEST_F(PosRoutes, TheCounterNeverSellsWhatIsNotOnHand) {
    const auto shift = openShift(sid(1, seed::kPosTerminalKind, 1));
    auto &documents = standin.server().backend().documents();
    // Borrowed from a seeded product, so the new stock rows name a warehouse that product already
    // uses.
    const Json warehouse = documents.get(QStringLiteral("pos_products"), sid(1, seed::kPosProductKind, 1))
                               ->at("inventories").at(0).at("warehouse_id");
    // Makes a product without variants at 2.00 with a single stock row, and returns its id.
    // Because there is just one row, onHand can read row 0, and the sales below must send 2.0 as
    // the unit price.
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
    // Counts sale lines, not sales, by adding 1 for each item of the product. Searching by shift
    // is enough, as every sale in this test is posted on the one shift.
    const auto salesOf = [&](const std::string &id) {
        int n = 0;
        for (const auto &sale : documents.findBy(QStringLiteral("pos_sales"), QStringLiteral("shift_id"), shift.at("_id")))
            for (const auto &item : sale.at("items")) n += item.at("product_id") == id;
        return n;
    };

    // Fifty cashiers at once, one unit each, of ten on hand.
    const std::string tea = stocked("Jasmine Tea", 10);
    std::vector<QNetworkReply *> replies;
    // One body serves all fifty posts. It has no client reference, so they count as fifty separate
    // sales and not as retries of one.
    const QByteArray body = QByteArray::fromStdString(clientSale(shift, {{tea, nullptr, 1, 0.0, 2.0}}).dump());
    // Each post returns its reply object at once, so all fifty are under way before any answer is
    // waited for; waiting inside the loop would make them run one after another.
    for (int i = 0; i < 50; ++i) replies.push_back(http.manager().post(http.request(QStringLiteral("pos/sales"), owner), body));
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return std::all_of(replies.begin(), replies.end(), [](QNetworkReply *r) { return r->isFinished(); }); },
        std::chrono::seconds(120)));
    // Ten sold and forty refused account for all fifty, so an answer with any other status leaves
    // one of the two counts short.
    int sold = 0, refused = 0;
    for (auto *reply : replies) {
        const auto answer = readAnswer(reply);
        reply->deleteLater();
        if (answer.status == 201) ++sold;
        if (answer.status == 409) {
            ++refused;
            EXPECT_EQ(text(answer.json, "error_code"), QStringLiteral("insufficient_stock"));
            // Each sale wants one unit, so a refusal can only come when nothing is left, and the
            // message must say 0.
            EXPECT_EQ(answer.message(), QStringLiteral("Not enough stock of Jasmine Tea: 0 left"));
        }
    }
    // The answers, the remaining stock and the stored lines must agree. Counting answers alone
    // would miss a unit taken without a sale, or a sale stored without taking a unit.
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
    // Makes a payment code in the store of the given token and returns its md5, first marking it
    // paid if asked. It uses EXPECT because an ASSERT cannot return from a function that gives
    // back a value.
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
        // Starts from the cash sale so the lines and total stay the same. The top-level cash goes
        // and the payment block is replaced whole, which leaves no cash figure in the body.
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
    // The khqr calls run while this list is built, so every code exists, and is paid where needed,
    // before the first sale is posted. Only the code that is right but unpaid answers 409; the
    // rest answer 422.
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
    // Both posts send the same bytes, and the second goes out without waiting for the first, so
    // the two compete for one code.
    const QByteArray body = QByteArray::fromStdString(qrSale(paid).dump());
    QNetworkReply *first = http.manager().post(http.request(QStringLiteral("pos/sales"), owner), body);
    QNetworkReply *second = http.manager().post(http.request(QStringLiteral("pos/sales"), owner), body);
    ASSERT_TRUE(testing_support::waitUntil([&] { return first->isFinished() && second->isFinished(); }));
    const auto a = readAnswer(first), b = readAnswer(second);
    first->deleteLater();
    second->deleteLater();
    // A set ignores which post won but still catches two alike: two sales made would give {201},
    // which is not {201, 409}.
    EXPECT_EQ(std::set<int>({a.status, b.status}), (std::set<int>{201, 409})) << a.body.toStdString() << b.body.toStdString();
    const auto &settled = a.status == 201 ? a : b;
    // The payment must name the sale that was made, which ties the code to the winner; the later
    // post with the same code is then refused as well.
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
    // Looks for the exact text as stored, so it finds a sale only if its reference was saved
    // without the blanks.
    const auto byReference = [&](const char *reference) {
        return documents.findBy(QStringLiteral("pos_sales"), QStringLiteral("client_reference"), Json(reference)).size();
    };
    const qint64 before = onHand();
    // Two units, so one sale made leaves the stock at before - 2, and a second one made by mistake
    // would show as before - 4.
    Json body = clientSale(shift, {{plain, nullptr, 2, 0.0, priceOf(plain)}});
    body["client_reference"] = "3f1c2a9e-sale-1";
    const auto first = post(QStringLiteral("pos/sales"), body);
    ASSERT_EQ(first.status, 201) << first.body.toStdString();
    // The answer was lost; the counter posts the same sale again, its reference with blanks round
    // it or not: it is one reference.
    for (const char *reference : {"3f1c2a9e-sale-1", "  3f1c2a9e-sale-1\t"}) {
        body["client_reference"] = reference;
        const auto again = post(QStringLiteral("pos/sales"), body);
        // A repeat answers 200, not 201, and gives back the first sale with its id and receipt
        // number.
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
    // Some of these bodies would be refused on their own account: the unknown shift answers 404 in
    // the first test. Here each must answer 409, so a reference already used takes precedence over
    // those checks.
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
        // Copied from body, which still holds the reference with blanks from the last pass above,
        // so these refusals also depend on the blanks being ignored.
        Json retried = body;
        changed.change(retried);
        const auto refused = post(QStringLiteral("pos/sales"), retried);
        EXPECT_EQ(refused.status, 409) << changed.name << " " << refused.body.toStdString();
        // The receipt number in the message lets the counter find the sale that already holds the
        // reference.
        EXPECT_TRUE(refused.message().contains(text(first.data(), "receipt_number"))) << changed.name;
    }
    EXPECT_EQ(byReference("3f1c2a9e-sale-1"), 1u);
    EXPECT_EQ(onHand(), before - 2);

    // A reference sent with blanks is stored and found without them.
    Json spaced = clientSale(shift, {{plain, nullptr, 1, 0.0, priceOf(plain)}});
    // The reverse of the retry above: here the first post has the blanks and the repeat has none.
    // One unit is sold once, which brings the stock to before - 3.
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
    // Empty, only blanks, 65 characters long, or a number instead of text: each is refused as a
    // reference, and none is treated as if no reference had been sent, which would make a sale.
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

} // namespace
