/*
 * Gives the counter tests a running server, a signed-in seller and short helpers for requests,
 * shifts and sale bodies. A test usually opens a shift, passes the returned document to the sale
 * builder and posts the result, so the sale carries that shift's own terminal and id. Prices are
 * read from the backend's documents, which lets the expected amounts follow the seed instead of
 * repeating it.
 */
#pragma once

// What the counter routes' tests share: the stand-in with the Phnom Penh seller signed in, its
// requests, shifts opened and the catalogue's prices, and the seeded ids and barcodes.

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

// The thirteenth digit must equal the check digit worked out from the first twelve: 4006381333931
// passes, because its first twelve digits give 1. Length and digits are tested first, so the last
// step has a thirteenth character to read.
bool validEan13(const QString &code) {
    if (code.size() != 13) return false;
    for (const QChar c : code)
        if (!c.isDigit()) return false;
    return seed::ean13CheckDigit(code.left(12)) == code.at(12).digitValue();
}

// Items are appended in the order given, and a key given twice stays twice.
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

    // An empty token means the seller's session, here and in the helpers below, so leaving it out
    // does not send an anonymous request.
    HttpAnswer get(const QString &path, const QUrlQuery &q = {}, const QString &token = {}) {
        return http.send("GET", path, std::nullopt, token.isEmpty() ? owner : token, q);
    }
    HttpAnswer post(const QString &path, const Json &body, const QUrlQuery &q = {}, const QString &token = {}) {
        return http.send("POST", path, body, token.isEmpty() ? owner : token, q);
    }

    // Opens with a float of 20.00, which the drawer sums in the tests count on. The cashier id is
    // separate from the token, so a test signing in somebody else may have to pass both.
    Json openShift(const QString &terminal, const QString &token = {}, const char *cashier = standin::seed::kSellerId) {
        const auto answer = post(QStringLiteral("pos/shifts/open"),
                                 {{"terminal_id", terminal.toStdString()}, {"cashier_id", cashier},
                                  {"opening_float", 20.0}},
                                 {}, token);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(answer.status, 201) << answer.body.toStdString();
        return answer.json.at("data").at("shift");
    }

    // The price the stand-in's catalogue holds for a product, or for one of its variants.
    double priceOf(const std::string &product, const Json &variantId = nullptr) {
        const auto found = standin.server().backend().documents().get(QStringLiteral("pos_products"),
                                                                      QString::fromStdString(product));
        EXPECT_TRUE(found.has_value()) << product;
        if (!found) return 0.0;
        // Without a variant id the product's own price is used; with one, the variant's price, and
        // an unknown id fails the test.
        if (variantId.is_null()) return found->at("selling_price").get<double>();
        for (const auto &variant : found->at("variants"))
            if (variant.at("_id") == variantId) return variant.at("price").get<double>();
        ADD_FAILURE() << "no variant " << variantId.dump();
        return 0.0;
    }
    // Rounds to two decimals, so that a product such as 3 * 19.99 compares as 59.97 without a
    // trail of binary fractions.
    static double cents(double amount) { return std::round(amount * 100.0) / 100.0; }

    // Builds a cash sale of one line, by default two units of the first seeded product. The last
    // argument is used as a complete product id.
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

} // namespace
