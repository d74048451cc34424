// The counter routes at the stand-in: the catalogue, barcode lookup, shifts and their drawer, the
// history with receipts and refunds, terminals, promotions, customers and grants.

#include "pos_routes_fixture.h"

namespace {

// Walks the whole listing and then checks it product by product, so a seeding mistake shows up
// with the product's name.
TEST_F(PosRoutes, SeededCatalogueOfThePhnomPenhStore) {
    std::vector<Json> products;
    for (int page = 1;; ++page) {
        const auto answer = get(QStringLiteral("pos/products"), query({{"page", QString::number(page)}, {"limit", "100"}}));
        ASSERT_EQ(answer.status, 200);
        for (const auto &product : answer.data()) products.push_back(product);
        // A page with fewer than 100 rows is the last one: 250 products take pages of 100, 100 and
        // 50, while exactly 200 take a third, empty page. The status assertion above leaves the
        // test on an error, so the loop cannot spin on failed answers.
        if (answer.data().size() < 100) break;
    }
    ASSERT_EQ(static_cast<int>(products.size()), seed::kPhnomPenhOnSaleCount);
    EXPECT_GE(products.size(), 200u);

    // Products and variants share one set of barcodes, because the same lookup route resolves both
    // and a code held twice would be ambiguous. insert reports false for a value already present.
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
        // Stock is the sum over the inventory rows, so a product counts as sold out when no row
        // holds any, and also when it has no rows.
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
    // Makes sure that the variant checks in the loop ran at least once.
    EXPECT_GT(withVariants, 0);
    EXPECT_GT(soldOut, 0);

    const auto terminals = get(QStringLiteral("pos/terminals"));
    // The list includes the inactive terminal, and its order is fixed, since the checks below go
    // by position.
    ASSERT_EQ(terminals.data().size(), 3u);
    EXPECT_EQ(text(terminals.data().at(0), "name"), QStringLiteral("Front Counter"));
    EXPECT_EQ(text(terminals.data().at(1), "name"), QStringLiteral("Back Counter"));
    EXPECT_EQ(text(terminals.data().at(2), "name"), QStringLiteral("Retired Counter"));
    EXPECT_EQ(text(terminals.data().at(2), "status"), QStringLiteral("inactive"));
    EXPECT_EQ(terminals.json.at("meta").at("total"), 3);
}

TEST_F(PosRoutes, CatalogueFiltersSelectAndStoreOfTheToken) {
    // The search term is in lower case while the names are expected to hold "Mango", so the search
    // must ignore case.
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
    // The total comes from the answer's meta and not from the page, which the limit of 100 would
    // cap.
    EXPECT_LT(theirs.json.at("meta").at("total").get<int>(), seed::kPhnomPenhProductCount);
    for (const auto &product : theirs.data()) EXPECT_EQ(text(product, "store_id"), demo::storeBattambangId());
    // The same barcode scheme and customer phone find records for the Phnom Penh seller in later
    // tests, so an empty answer here is due to the store of the token.
    EXPECT_EQ(get(QStringLiteral("pos/products/barcode/") + seed::posSeedBarcode(1, 1), {}, shop).status, 404);
    EXPECT_EQ(get(QStringLiteral("pos/customers/lookup"), query({{"phone", "011222333"}}), shop).data().size(), 0u);
}

// Changes the product documents directly in the backend between requests and expects the next page
// total to follow. A count remembered from before a write would fail here, for the whole store as
// well as for a category.
TEST_F(PosRoutes, CataloguePageCountsFollowWritesToTheCatalogue) {
    const QString drinks = sid(1, seed::kPosCategoryKind, 1);
    const QString snacks = sid(1, seed::kPosCategoryKind, 3);
    // Asks for one row and reads the total from meta, so a count does not need the pages walked.
    // An empty category leaves the filter out and counts the whole store.
    const auto total = [&](const QString &category) {
        auto q = query({{"limit", "1"}});
        if (!category.isEmpty()) q.addQueryItem(QStringLiteral("category_id"), category);
        return get(QStringLiteral("pos/products"), q).json.at("meta").at("total").get<int>();
    };
    // These three requests also come before the first write, so any count the server keeps has
    // been filled by then.
    const int all = total({});
    const int inDrinks = total(drinks);
    const int inSnacks = total(snacks);
    ASSERT_EQ(all, seed::kPhnomPenhOnSaleCount);

    auto &documents = standin.server().backend().documents();
    // The store id makes the product belong to the seller's listing, and the category makes it
    // count under drinks.
    const auto added = documents.create(QStringLiteral("pos_products"), {{"store_id", standin::seed::kStorePhnomPenhId},
                                                                         {"name", "Palm Wine"},
                                                                         {"primary_category_id", drinks.toStdString()}});
    EXPECT_EQ(total({}), all + 1);
    EXPECT_EQ(total(drinks), inDrinks + 1);
    const QString id = QString::fromStdString(added.at("_id").get<std::string>());
    // Names the category alone. The product still counts for the store afterwards, so the update
    // must keep the other fields.
    documents.update(QStringLiteral("pos_products"), id, {{"primary_category_id", snacks.toStdString()}});
    // One move changes two totals: drinks falls back to its first value while snacks gains one.
    EXPECT_EQ(total(drinks), inDrinks);
    EXPECT_EQ(total(snacks), inSnacks + 1);
    // The last page ends with it, in insertion order.
    const auto last = get(QStringLiteral("pos/products"),
                          query({{"category_id", snacks}, {"limit", "1"}, {"page", QString::number(inSnacks + 1)}}));
    ASSERT_EQ(last.data().size(), 1u);
    EXPECT_EQ(text(last.data().at(0), "_id"), id);
    ASSERT_TRUE(documents.remove(QStringLiteral("pos_products"), id));
    // Removing it must bring both totals back to where they began.
    EXPECT_EQ(total({}), all);
    EXPECT_EQ(total(snacks), inSnacks);
}

TEST_F(PosRoutes, BarcodeLookupFindsProductsAndVariants) {
    // The number given to the barcode helper is the product's seeded number, so barcode 3 leads to
    // product 3.
    const auto product = get(QStringLiteral("pos/products/barcode/") + seed::posSeedBarcode(1, 3));
    ASSERT_EQ(product.status, 200);
    EXPECT_EQ(text(product.data(), "_id"), sid(1, seed::kPosProductKind, 3));
    // The field is present only when a variant's own barcode was scanned, which is how a caller
    // tells the two results apart.
    EXPECT_FALSE(product.data().contains("variant"));

    // Number 5004 is the barcode of variant 4. The answer is still the product, with the matched
    // variant added to it.
    const auto variant = get(QStringLiteral("pos/products/barcode/") + seed::posSeedBarcode(1, 5004));
    ASSERT_EQ(variant.status, 200);
    EXPECT_EQ(text(variant.data().at("variant"), "_id"), sid(1, seed::kPosVariantKind, 4));

    // Thirteen zeros satisfy the EAN-13 check digit, so the code is refused as unknown and not as
    // malformed.
    const auto unknown = get(QStringLiteral("pos/products/barcode/0000000000000"));
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(text(unknown.json, "error_code"), QStringLiteral("not_found"));
}

// Follows one shift on the Front Counter from opening to a refused late sale, with a second
// cashier's shift on the Back Counter to show whose shift may be found and closed.
TEST_F(PosRoutes, ShiftLifecycleAndRefusals) {
    const auto terminal = sid(1, seed::kPosTerminalKind, 1);
    // Sends the request again at each call, so the same lambda serves before opening, while open
    // and after closing.
    const auto current = [&] {
        return get(QStringLiteral("pos/shifts/current"),
                   query({{"terminal_id", terminal}, {"cashier_id", QString::fromUtf8(standin::seed::kSellerId)}}));
    };
    // Having no open shift is a normal answer with a null shift, not an error.
    EXPECT_TRUE(current().data().at("shift").is_null());
    const auto shift = openShift(terminal);
    EXPECT_EQ(text(shift, "status"), QStringLiteral("open"));
    EXPECT_EQ(text(current().data().at("shift"), "_id"), text(shift, "_id"));

    // The same cashier asking again is refused too: a terminal holds one open shift at a time.
    const auto again = post(QStringLiteral("pos/shifts/open"),
                            {{"terminal_id", terminal.toStdString()}, {"cashier_id", standin::seed::kSellerId},
                             {"opening_float", 0.0}});
    EXPECT_EQ(again.status, 409);
    // The Back Counter keeps the second cashier's shift: theirs to find, not the seller's, and no
    // second one opens there.
    const auto back = sid(1, seed::kPosTerminalKind, 2);
    // Looks at the same terminal for a chosen cashier, since the answer depends on both.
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
    // The refusal must leave the shift open; the cashier's own close further down would otherwise
    // find nothing to close.
    EXPECT_EQ(text(currentOn(standin::seed::kCashierId), "_id"), sid(1, seed::kPosShiftKind, 1));
    const auto second = signIn(http, standin.appToken(), demo::cashier()).accessToken;
    EXPECT_EQ(post(QStringLiteral("pos/shifts/close"), {{"closing_cash", 1.0}}, query({{"terminal_id", back}}), second).status,
              200);
    EXPECT_TRUE(currentOn(standin::seed::kCashierId).is_null());

    EXPECT_EQ(post(QStringLiteral("pos/sales"), sale(shift)).status, 201);
    Json card = sale(shift, 1);
    // Replaces the whole payment object, so the cash received goes with it. The top-level payment
    // method still says cash, yet the summary below expects the sale under cards, so the payment
    // object decides.
    card["payment"] = {{"method", "card"}};
    EXPECT_EQ(post(QStringLiteral("pos/sales"), card).status, 201);
    const double price = firstPrice();

    // The shift is found by the terminal in the query; the body carries just the counted cash and
    // a note.
    const auto closed = post(QStringLiteral("pos/shifts/close"), {{"closing_cash", 24.0}, {"notes", "ok"}},
                             query({{"terminal_id", terminal}}));
    ASSERT_EQ(closed.status, 200);
    EXPECT_EQ(text(closed.data().at("shift"), "status"), QStringLiteral("closed"));
    EXPECT_TRUE(current().data().at("shift").is_null());
    // Closing twice gives 404, because the terminal no longer has an open shift.
    EXPECT_EQ(post(QStringLiteral("pos/shifts/close"), {{"closing_cash", 1.0}}, query({{"terminal_id", terminal}})).status,
              404);

    const auto summary = get(QStringLiteral("pos/shifts/") + text(shift, "_id") + QStringLiteral("/summary"));
    ASSERT_EQ(summary.status, 200);
    // The summary is read by shift id after the close, and covers the two sales above: two units
    // for cash and one by card.
    EXPECT_EQ(summary.data().at("total_sales_count"), 2);
    EXPECT_DOUBLE_EQ(summary.data().at("cash_sales").get<double>(), cents(2 * price));
    EXPECT_DOUBLE_EQ(summary.data().at("card_sales").get<double>(), price);
    // The variance is the counted cash less the float and the cash sales; card money does not
    // enter the drawer. At a price of 1.50 it would be 24.00 - (20.00 + 3.00) = 1.00.
    EXPECT_DOUBLE_EQ(summary.data().at("cash_variance").get<double>(), 24.0 - (20.0 + cents(2 * price)));
    // Both sales are of the same product, so its units add up across tenders: 2 + 1 = 3.
    EXPECT_EQ(summary.data().at("top_products").at(0).at("qty_sold"), 3);

    // No sale on a closed shift.
    const auto late = post(QStringLiteral("pos/sales"), sale(shift));
    // The body is the one accepted earlier with 201, so the closed shift is what changes the
    // answer.
    EXPECT_EQ(late.status, 409);
    EXPECT_EQ(text(late.json, "error_code"), QStringLiteral("shift_closed"));
}

// Makes two cash sales, refunds one before the count and the other after it, and checks that the
// difference written at closing is the one shown by the close, the summary and the report.
TEST_F(PosRoutes, AClosedShiftKeepsItsDrawerDifferenceAgainstTheFloatAndCashTaken) {
    const auto terminal = sid(1, seed::kPosTerminalKind, 1);
    const auto shift = openShift(terminal);
    const auto kept = post(QStringLiteral("pos/sales"), sale(shift));
    // One unit, against two in the kept sale, so that mixing up the two sales would change the
    // expected cash.
    const auto returned = post(QStringLiteral("pos/sales"), sale(shift, 1));
    ASSERT_EQ(kept.status, 201);
    ASSERT_EQ(returned.status, 201);
    // An empty item list refunds the whole sale.
    const Json refund{{"items", Json::array()}, {"method", "cash"}, {"refund_method", "cash"}, {"reason", "Damaged"}};
    ASSERT_EQ(post(QStringLiteral("pos/sales/") + text(returned.data(), "_id") + QStringLiteral("/refund"), refund).status, 200);

    // The returned sale put its price into the drawer and the refund took it out again, so the
    // float and the kept sale remain. At a price of 1.50 that is 20.00 + 3.00 = 23.00.
    const double expected = cents(20.0 + cents(2 * firstPrice()));
    // Counts 2.44 less than expected, 20.56 in that example. A shortage is negative, since the
    // variance is counted less expected.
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
    // Working the variance out again from the refunded sales would lower the expected cash and
    // change this figure.
    EXPECT_DOUBLE_EQ(summary.data().at("cash_variance").get<double>(), -2.44);
    const auto report = get(QStringLiteral("reports/shifts"), query({{"status", QStringLiteral("closed")}}));
    ASSERT_EQ(report.status, 200) << report.body.toStdString();
    // Counts the matching rows, because a report that left the shift out would otherwise pass the
    // loop without a check.
    int rows = 0;
    for (const auto &row : report.json.at("data"))
        if (row.at("shift_id") == shift.at("_id")) {
            ++rows;
            EXPECT_DOUBLE_EQ(row.at("expected_cash").get<double>(), expected);
            EXPECT_DOUBLE_EQ(row.at("cash_variance").get<double>(), -2.44);
        }
    EXPECT_EQ(rows, 1);
}

// Follows one sale through the day list, the detail, the receipt and a full refund, and tries the
// same reads and the refund from another store's session in between.
TEST_F(PosRoutes, HistoryReceiptRefundAndOtherStores) {
    const auto shift = openShift(sid(1, seed::kPosTerminalKind, 1));
    const auto created = post(QStringLiteral("pos/sales"), sale(shift));
    const QString id = text(created.data(), "_id");
    // The day is the one in Phnom Penh, seven hours ahead of UTC: at 18:00 UTC it is already 01:00
    // on the next date there. Using the UTC date would look for the sale on the wrong day for part
    // of each day.
    const QString today =
        QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("Asia/Phnom_Penh")).toString(QStringLiteral("yyyy-MM-dd"));
    const auto day = [&] {
        return get(QStringLiteral("pos/reports/sales"), query({{"date", today}, {"tz", "Asia/Phnom_Penh"}}));
    };
    // The new sale is the only one listed, so this store must have no seeded sale dated today.
    ASSERT_EQ(day().data().size(), 1u);
    // A date with month 13 and an unknown time zone are both refused, instead of falling back to
    // some default day.
    EXPECT_EQ(get(QStringLiteral("pos/reports/sales"), query({{"date", "2026-13-01"}})).status, 422);
    EXPECT_EQ(get(QStringLiteral("pos/reports/sales"), query({{"tz", "Mars/Olympus"}})).status, 422);

    // The detail: the sale with the people, places and lines it names filled in.
    const auto detail = get(QStringLiteral("pos/sales/") + id);
    ASSERT_EQ(detail.status, 200);
    EXPECT_EQ(text(detail.data().at("sale"), "_id"), id);
    // The items leave the sale here because they come separately, as the lines checked below.
    EXPECT_FALSE(detail.data().at("sale").contains("items"));
    EXPECT_EQ(text(detail.data().at("cashier"), "first_name"), QStringLiteral("Sokha"));
    EXPECT_EQ(text(detail.data().at("terminal"), "code"), QStringLiteral("PP01-T1"));
    EXPECT_EQ(text(detail.data().at("shift"), "status"), QStringLiteral("open"));
    // The sale was sent without a customer, and the field stays present as null.
    EXPECT_TRUE(detail.data().at("customer").is_null());
    EXPECT_EQ(text(detail.data().at("payment"), "method"), QStringLiteral("cash"));
    const Json &line = detail.data().at("lines").at(0);
    EXPECT_FALSE(text(line.at("product_id"), "name").isEmpty());
    EXPECT_EQ(line.at("quantity"), 2);
    EXPECT_DOUBLE_EQ(line.at("line_total").get<double>(), cents(2 * firstPrice()));  // priced by the stand-in
    EXPECT_EQ(line.at("refunded_quantity"), 0);

    const auto receipt = get(QStringLiteral("pos/sales/") + id + QStringLiteral("/receipt"), query({{"format", "json"}}));
    ASSERT_EQ(receipt.status, 200);
    // The number joins the store code and a six-digit counter. The first sale made on the fresh
    // seed gets 12, so a change in the seeded receipt numbers shows up here.
    EXPECT_EQ(text(receipt.data().at("sale"), "receipt_number"), QStringLiteral("PP01-000012"));
    EXPECT_EQ(text(receipt.data().at("sale").at("cashier_id"), "last_name"), QStringLiteral("Chan"));
    EXPECT_EQ(text(receipt.data().at("store"), "code"), QStringLiteral("PP01"));
    EXPECT_FALSE(text(receipt.data().at("lines").at(0).at("product_id"), "name").isEmpty());

    // Another store's session finds neither the sale nor its receipt, and cannot refund it.
    const auto shop = signIn(http, standin.appToken(), demo::shop()).accessToken;
    // The answer is 404 and not 403, so it does not reveal that the sale exists elsewhere.
    EXPECT_EQ(get(QStringLiteral("pos/sales/") + id, {}, shop).status, 404);
    EXPECT_EQ(get(QStringLiteral("pos/sales/") + id + QStringLiteral("/receipt"), {}, shop).status, 404);
    EXPECT_EQ(post(QStringLiteral("pos/sales/") + id + QStringLiteral("/refund"),
                   {{"items", Json::array()}, {"method", "cash"}, {"reason", "mine"}}, {}, shop)
                  .status,
              404);
    // The other store's day list answers normally but stays empty.
    EXPECT_EQ(get(QStringLiteral("pos/reports/sales"), query({{"date", today}}), shop).data().size(), 0u);

    const Json refund{{"items", Json::array()}, {"method", "cash"}, {"refund_method", "cash"}, {"reason", "Damaged"}};
    const auto refunded = post(QStringLiteral("pos/sales/") + id + QStringLiteral("/refund"), refund);
    ASSERT_EQ(refunded.status, 200);
    EXPECT_EQ(text(refunded.data(), "status"), QStringLiteral("refunded"));
    // A sale already refunded in full has nothing left to give back.
    EXPECT_EQ(post(QStringLiteral("pos/sales/") + id + QStringLiteral("/refund"), refund).status, 409);
    // The refunded sale leaves the day list but can still be read by its id, with both units
    // marked as refunded.
    EXPECT_EQ(day().data().size(), 0u);
    EXPECT_EQ(get(QStringLiteral("pos/sales/") + id).data().at("lines").at(0).at("refunded_quantity"), 2);
}

// SR01's seeded counter history: a full day today and a few sales on earlier days.
TEST_F(PosRoutes, SeededHistoryAndRefundsOfOtherDays) {
    // The same user as the fixture's seller, signed in to another store; the token decides which
    // store's history is read.
    const auto cashier = signIn(http, standin.appToken(), demo::seller(), demo::storeSiemReapId()).accessToken;
    const QTimeZone zone("Asia/Phnom_Penh");
    // Kept as a date, not as text, so that earlier days can be reached by adding negative days.
    const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(zone).date();
    const auto dayOf = [&](const QDate &date, const char *page) {
        return get(QStringLiteral("pos/reports/sales"),
                   query({{"date", date.toString(Qt::ISODate)}, {"tz", "Asia/Phnom_Penh"}, {"page", page}}), cashier);
    };
    const auto first = dayOf(today, "1");
    ASSERT_EQ(first.status, 200);
    // No limit is sent, so pages hold 20 rows by default: the 25 sales of today come as 20 and 5.
    EXPECT_EQ(first.data().size(), 20u);
    EXPECT_EQ(first.json.at("meta").at("total"), seed::kSiemReapSalesToday);
    EXPECT_EQ(dayOf(today, "2").data().size(), 5u);
    const auto yesterday = dayOf(today.addDays(-1), "1");
    ASSERT_GE(yesterday.data().size(), 1u);

    // Three days and two pages each are needed to meet the four tenders; a page past the end adds
    // nothing.
    std::set<QString> methods;
    for (const auto &date : {today, today.addDays(-1), today.addDays(-2)})
        for (const char *page : {"1", "2"}) {
            const auto answer = dayOf(date, page);
            for (const auto &sale : answer.data()) {
                methods.insert(text(sale.at("payment"), "method"));
                // Compared with a tolerance, because subtracting two decimal amounts in binary can
                // leave a tiny remainder.
                EXPECT_NEAR(sale.at("subtotal").get<double>() - sale.at("discount_total").get<double>(),
                            sale.at("total").get<double>(), 1e-9);
            }
        }
    EXPECT_EQ(methods, (std::set<QString>{"cash", "card", "qr", "split"}));

    // Yesterday's sale stays; today's goes, and only once.
    const Json refund{{"items", Json::array()}, {"method", "cash"}, {"reason", "Damaged"}};
    const QString old = text(yesterday.data().at(0), "_id");
    // No drawer is open yet for this session, but the expected message speaks of the day of the
    // sale, so that rule must be the one that answers.
    const auto refused = post(QStringLiteral("pos/sales/") + old + QStringLiteral("/refund"), refund, {}, cashier);
    EXPECT_EQ(refused.status, 422);
    EXPECT_EQ(refused.message(), QStringLiteral("Only sales made today can be refunded"));
    const QString fresh = text(first.data().at(0), "_id");
    openShift(sid(2, seed::kPosTerminalKind, 1), cashier);  // the refund is paid from an open drawer
    Json byItsTender = refund;
    // The newest listing row may have been paid by any of the four tenders, so the refund takes
    // its method from the sale instead of assuming cash.
    byItsTender["method"] = first.data().at(0).at("payment").at("method");
    EXPECT_EQ(post(QStringLiteral("pos/sales/") + fresh + QStringLiteral("/refund"), byItsTender, {}, cashier).status, 200);
    EXPECT_EQ(post(QStringLiteral("pos/sales/") + fresh + QStringLiteral("/refund"), byItsTender, {}, cashier).status, 409);
    // One of the 25 sales is gone from the list: 20 stay on the first page and 4 are left for the
    // second.
    EXPECT_EQ(dayOf(today, "2").data().size(), 4u);
}

TEST_F(PosRoutes, TerminalsPromotionsCustomersAndGrants) {
    // Created inactive on purpose: it serves the status filter and the refused shift below, and
    // adds one to the later terminal count.
    const auto created = post(QStringLiteral("pos/terminals"), {{"name", "Kiosk"}, {"code", "K1"}, {"status", "inactive"}});
    ASSERT_EQ(created.status, 201);
    EXPECT_EQ(text(created.data(), "store_id"), demo::storePhnomPenhId());
    // Only the case of the code differs from K1, so codes are compared without regard to case.
    EXPECT_EQ(post(QStringLiteral("pos/terminals"), {{"name", "Again"}, {"code", "k1"}}).status, 409);
    // The two are the seeded Retired Counter and the new Kiosk.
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

    // The spaces must be ignored for the phone to match; the name search further down ignores case
    // in the same way.
    const auto byPhone = get(QStringLiteral("pos/customers/lookup"), query({{"phone", "011 222 333"}}));
    ASSERT_EQ(byPhone.data().size(), 1u);
    EXPECT_EQ(text(byPhone.data().at(0), "name"), QStringLiteral("Srey Pov"));
    EXPECT_GT(byPhone.data().at(0).at("loyalty_points").get<int>(), 0);
    EXPECT_EQ(get(QStringLiteral("pos/customers/lookup"), query({{"name", "vICHEA"}})).data().size(), 1u);
    // A lookup with neither phone nor name gives no rows, instead of the store's whole customer
    // list.
    EXPECT_EQ(get(QStringLiteral("pos/customers/lookup")).data().size(), 0u);

    // The cashier of SR01 sells there but manages no terminals.
    const auto cashier = signIn(http, standin.appToken(), demo::seller(), demo::storeSiemReapId()).accessToken;
    // Reading needs less than managing: the same session lists the terminal of its store and is
    // refused when adding one.
    EXPECT_EQ(get(QStringLiteral("pos/terminals"), {}, cashier).data().size(), 1u);
    EXPECT_EQ(post(QStringLiteral("pos/terminals"), {{"name", "Mine"}}, {}, cashier).status, 403);
    EXPECT_EQ(get(QStringLiteral("pos/terminals"), {}, QStringLiteral("not-a-token")).status, 401);
    // So does the second cashier of PP01.
    const auto second = signIn(http, standin.appToken(), demo::cashier()).accessToken;
    // Three seeded terminals and the Kiosk make four, so the refused duplicate left nothing
    // behind.
    EXPECT_EQ(get(QStringLiteral("pos/terminals"), {}, second).data().size(), 4u);
    EXPECT_EQ(post(QStringLiteral("pos/terminals"), {{"name", "Mine"}}, {}, second).status, 403);
}

} // namespace
