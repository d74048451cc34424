/*
 * Works out the money of the counter in whole cents, from sale, refund and shift documents, and
 * writes none of them back. refundOfSale takes one sale and a list of wanted units, checks the
 * list against what is left, then prices it and returns new line records for the caller to keep.
 * summaryOf reads the sales and refunds filed under one shift, adds the sales gross, and takes the
 * refunds off in a second pass. Both rely on the same small readers, which treat an absent number
 * as 0, and amounts become dollars again when the summary is put together.
 */
#include "routes/drawer_money.h"

#include "backend.h"
#include "routes/counter_sale_pricing.h"
#include "routes/pos_routes.h"
#include "routes/router.h"

#include <QMap>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <vector>

namespace standin {

namespace drawer {

namespace {

// Every refusal of a refund request goes through here, so they share one status and one error
// code.
HttpError invalid(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }

} // namespace

// A value that is not an object goes straight to the end iterator, so a null document also reads
// as 0 instead of throwing.
double numberOf(const Json &object, const char *key) {
    const auto it = object.is_object() ? object.find(key) : object.end();
    return it != object.end() && it->is_number() ? it->get<double>() : 0.0;
}

// ISO text without an offset is taken as local time before the change to UTC, so stored times need
// their "Z" or offset to mean the same on each machine.
QDateTime utcOf(const Json &document, const char *key) {
    auto at = QDateTime::fromString(textOf(document, key), Qt::ISODateWithMs);
    return at.toUTC();
}

QString methodOf(const Json &sale) {
    const auto &payment = sale.value("payment", Json::object());
    const QString fromPayment = textOf(payment, "method");
    return fromPayment.isEmpty() ? textOf(sale, "payment_method") : fromPayment;
}

// The missing "refunded_total" is what marks the old kind of refund. A sale that has the field is
// judged by its refunded quantities, even when its status is "refunded".
bool refundedWhole(const Json &sale) {
    return textOf(sale, "status") == QLatin1String("refunded") && !sale.contains("refunded_total");
}

// An old whole refund wrote no count on the lines, so the full sold quantity stands in for it.
// Otherwise a missing or non-integer count means nothing was given back yet.
qint64 refundedQuantityOf(const Json &sale, const Json &item) {
    if (refundedWhole(sale)) return item.value("quantity", qint64{0});
    const Json &refunded = item.value("refunded_quantity", Json());
    return refunded.is_number_integer() ? refunded.get<qint64>() : 0;
}

// Works in two steps: first the request is turned into units per sale line (asked), then those
// units are priced. The sale itself is not changed; the new counts go into the copy in
// refund.items. The caller passes the payment method, which decides how much of the amount is
// cash.
SaleRefund refundOfSale(const Json &sale, const Json &requested, const QString &method) {
    if (!requested.is_array()) throw invalid(QStringLiteral("items must be a list of lines"));
    SaleRefund refund;
    refund.items = sale.value("items", Json::array());
    std::vector<qint64> asked(refund.items.size(), 0);
    // Units already claimed by earlier request lines are taken off too, so naming one product
    // twice cannot exceed what was sold. With 5 sold, 1 refunded before and 2 asked so far, 2 are
    // left.
    const auto leftOf = [&](std::size_t i) {
        const Json &item = refund.items.at(i);
        return std::max<qint64>(item.value("quantity", qint64{0}) - refundedQuantityOf(sale, item) - asked[i], 0);
    };
    if (requested.empty())
        for (std::size_t i = 0; i < asked.size(); ++i) asked[i] = leftOf(i);
    int number = 0;
    for (const auto &line : requested) {
        const QString where = QStringLiteral("Refund line %1").arg(++number);
        if (!line.is_object()) throw invalid(where + QStringLiteral(": must be an object"));
        const QString productId = textOf(line, "product_id");
        if (productId.isEmpty()) throw invalid(where + QStringLiteral(": product_id is required"));
        const auto quantity = line.find("quantity");
        if (quantity == line.end() || !quantity->is_number_integer() || quantity->get<qint64>() <= 0)
            throw invalid(where + QStringLiteral(": quantity must be a whole number above 0"));
        // Without a variant_id the request matches the product's lines whatever their variant;
        // with one, the variant has to be equal.
        const Json variant = line.value("variant_id", Json());
        // A product can stand on several lines of one sale, so the limit is checked against their
        // sum and not line by line.
        std::vector<std::size_t> matches;
        qint64 sold = 0, left = 0;
        for (std::size_t i = 0; i < refund.items.size(); ++i) {
            const Json &item = refund.items.at(i);
            if (textOf(item, "product_id") != productId || (!variant.is_null() && item.value("variant_id", Json()) != variant))
                continue;
            matches.push_back(i);
            sold += item.value("quantity", qint64{0});
            left += leftOf(i);
        }
        if (matches.empty())
            throw invalid(QStringLiteral("%1: product %2 is not in sale %3").arg(where, productId, textOf(sale, "receipt_number")));
        qint64 wanted = quantity->get<qint64>();
        if (wanted > left)
            throw invalid(QStringLiteral("%1 (%2): %3 asked, %4 of the %5 sold left to refund")
                              .arg(where, textOf(refund.items.at(matches.front()), "product_name"))
                              .arg(wanted)
                              .arg(left)
                              .arg(sold));
        // Fills the matching lines in sale order: 4 wanted from lines with 2 and 3 left takes 2
        // and then 2. The check above ensures that wanted reaches 0 here.
        for (const std::size_t i : matches) {
            const qint64 taken = std::min(wanted, leftOf(i));
            asked[i] += taken;
            wanted -= taken;
        }
    }

    // Units turn into money through the line totals. share is the part of those totals being given
    // back, and left counts the units that remain over the whole sale.
    qint64 share = 0, linesTotal = 0, left = 0;
    for (std::size_t i = 0; i < refund.items.size(); ++i) {
        Json &item = refund.items.at(i);
        const qint64 quantity = item.value("quantity", qint64{0});
        const qint64 lineTotal = counterCents(numberOf(item, "line_total"));
        linesTotal += lineTotal;
        if (asked[i] > 0 && quantity > 0) {
            // A line of 1000 cents for 3 units gives 333 for one unit. Rounding is per line; the
            // last refund of the sale makes up the difference.
            share += static_cast<qint64>(std::llround(double(lineTotal) * double(asked[i]) / double(quantity)));
            refund.lines.push_back({{"product_id", item.value("product_id", Json())},
                                    {"variant_id", item.value("variant_id", Json())},
                                    {"product_name", item.value("product_name", Json())},
                                    {"variant_name", item.value("variant_name", Json())},
                                    {"quantity", asked[i]},
                                    {"unit_price", item.value("unit_price", Json())}});
        }
        // Written on every line, also those not asked for, so the sum of remaining units below can
        // read it without a check.
        item["refunded_quantity"] = refundedQuantityOf(sale, item) + asked[i];
        left += quantity - item.at("refunded_quantity").get<qint64>();
    }
    // Reached by an empty request when no units remain; a listed line has already claimed at least
    // one unit by now.
    if (refund.lines.empty()) throw invalid(QStringLiteral("Nothing of sale %1 is left to refund").arg(textOf(sale, "receipt_number")));
    const qint64 total = counterCents(numberOf(sale, "total"));
    const qint64 before = counterCents(numberOf(sale, "refunded_total"));
    refund.whole = left == 0;
    // A partial refund scales its share by sale total over line totals, so a discount on the sale
    // is spread: 1000 of 2000 cents in lines, on a sale of 1800, gives 900. The refund that
    // empties the sale takes total less earlier refunds instead. Three units for 1000 cents go
    // back as 333, 333 and 334, provided refunded_total is kept up to date between them.
    refund.amountCents = refund.whole ? total - before
                                      : linesTotal > 0 ? std::llround(double(share) * double(total) / double(linesTotal)) : 0;
    // The inner max keeps the upper bound from falling below 0, since std::clamp is undefined when
    // its bounds are crossed.
    refund.amountCents = std::clamp<qint64>(refund.amountCents, 0, std::max<qint64>(total - before, 0));
    // Cash refunds leave the drawer in full, split ones in the proportion the sale was paid: 500
    // cents back of a 1000 cent sale with 400 in cash takes 200 from the drawer. For other methods
    // cashCents stays 0.
    if (method == QLatin1String("cash")) refund.cashCents = refund.amountCents;
    else if (method == QLatin1String("split") && total > 0)
        refund.cashCents = std::llround(double(refund.amountCents) * double(counterCents(numberOf(sale, "split_cash"))) / double(total));
    return refund;
}

} // namespace drawer

Json summaryOf(Backend &backend, const Json &shift) {
    using namespace drawer;
    // In cents: the sales made on the shift, less the refunds paid from its drawer (of sales of
    // any shift). A refund made later on another shift leaves these figures as they were.
    qint64 revenue = 0, cash = 0, card = 0, qr = 0, discounts = 0, taxes = 0;
    qint64 count = 0;
    QMap<QString, Json> top;
    QMap<int, Json> hourly;
    const QTimeZone zone("Asia/Phnom_Penh");
    // Loaded before the sales because both passes need it: the first to see what was given back of
    // this shift's own sales, the second to take the money off.
    const auto refunds = backend.documents().findBy(kRefunds, QStringLiteral("shift_id"), shift.at("_id"));
    // Sales add with +1 and refund lines subtract with -1, using the same field names. Revenue
    // here is quantity times unit price, so discounts on the whole sale do not show in it, and it
    // stays in cents until the list is built.
    const auto addToTop = [&](const Json &item, qint64 direction) {
        const QString productId = textOf(item, "product_id");
        Json &entry = top[productId];
        if (entry.is_null())
            entry = {{"product_id", str(productId)}, {"product_name", item.value("product_name", Json())},
                     {"qty_sold", 0}, {"revenue", 0}};
        const qint64 quantity = direction * item.value("quantity", qint64{0});
        entry["qty_sold"] = entry["qty_sold"].get<qint64>() + quantity;
        entry["revenue"] = entry["revenue"].get<qint64>() + counterCents(double(quantity) * numberOf(item, "unit_price"));
    };
    for (const auto &sale : backend.documents().findBy(kSales, QStringLiteral("shift_id"), shift.at("_id"))) {
        // These sales are left out altogether, so neither their money nor their units enter a
        // figure.
        if (textOf(sale, "status") == QLatin1String("voided") || refundedWhole(sale)) continue;
        const qint64 total = counterCents(numberOf(sale, "total"));
        qint64 units = 0, refundedHere = 0, refundedHereCents = 0;
        for (const auto &item : sale.value("items", Json::array())) units += item.value("quantity", qint64{0});
        for (const auto &refund : refunds)
            if (refund.value("sale_id", Json()) == sale.at("_id")) {
                refundedHereCents += counterCents(numberOf(refund, "amount"));
                for (const auto &line : refund.value("items", Json::array())) refundedHere += line.value("quantity", qint64{0});
            }
        // A sale given back whole on its own shift is no sale of it.
        const bool stands = refundedHere == 0 || refundedHere < units;
        // Added in full even for a sale given back on this shift, because the refund pass
        // subtracts the amount again. That is why the skip of such sales comes only after the
        // money and the products.
        revenue += total;
        const QString method = methodOf(sale);
        if (method == QLatin1String("cash")) cash += total;
        else if (method == QLatin1String("card")) card += total;
        else if (method == QLatin1String("qr")) qr += total;
        else if (method == QLatin1String("split")) {
            cash += counterCents(numberOf(sale, "split_cash"));
            card += counterCents(numberOf(sale, "split_card"));
        }
        for (const auto &item : sale.value("items", Json::array())) addToTop(item, +1);
        if (!stands) continue;
        ++count;
        discounts += counterCents(numberOf(sale, "discount_total"));
        taxes += counterCents(numberOf(sale, "tax_total"));
        // Hours are those of the shop's clock, seven ahead of UTC: a sale at 18:30 UTC falls in
        // hour 1.
        const int hour = utcOf(sale, "created_at").toTimeZone(zone).time().hour();
        Json &slot = hourly[hour];
        if (slot.is_null()) slot = {{"hour", hour}, {"count", 0}, {"revenue", 0}};
        slot["count"] = slot["count"].get<qint64>() + 1;
        // Refunds made on this shift lower the hour of the sale, not the hour of the refund.
        // Refunds of other shifts' sales touch no hour, so the hours need not add up to
        // total_revenue.
        slot["revenue"] = slot["revenue"].get<qint64>() + total - refundedHereCents;
    }
    for (const auto &refund : refunds) {
        const qint64 amount = counterCents(numberOf(refund, "amount"));
        const qint64 paidInCash = counterCents(numberOf(refund, "cash_amount"));
        revenue -= amount;
        cash -= paidInCash;
        const QString method = textOf(refund, "method");
        // What was not paid in cash goes off the card figure. A split refund of 500 cents with 200
        // in cash takes 200 from cash and 300 from card; a pure cash refund takes 0 from card.
        if (method == QLatin1String("qr")) qr -= amount;
        else card -= amount - paidInCash;
        for (const auto &line : refund.value("items", Json::array())) addToTop(line, -1);
    }
    const auto dollars = [](qint64 cents) { return double(cents) / 100.0; };
    std::vector<Json> products;
    for (auto entry : top) {
        // Refunds of sales from earlier shifts can bring a product to zero or below; such products
        // are not listed.
        if (entry["qty_sold"].get<qint64>() <= 0) continue;
        entry["revenue"] = dollars(entry["revenue"].get<qint64>());
        products.push_back(std::move(entry));
    }
    // The map yields products by id, and the stable sort keeps that order among equal quantities,
    // so the top five do not shift between calls.
    std::stable_sort(products.begin(), products.end(), [](const Json &a, const Json &b) {
        return a["qty_sold"].get<qint64>() > b["qty_sold"].get<qint64>();
    });
    Json topProducts = Json::array();
    for (std::size_t i = 0; i < products.size() && i < 5; ++i) topProducts.push_back(products.at(i));
    Json hours = Json::array();
    for (auto slot : hourly) {
        slot["revenue"] = dollars(slot["revenue"].get<qint64>());
        hours.push_back(std::move(slot));
    }

    const double opening = numberOf(shift, "opening_float");
    const bool closed = shift.value("closing_cash", Json()).is_number();
    const double closing = closed ? numberOf(shift, "closing_cash") : 0.0;
    // The drawer's difference is settled when it is counted.
    const bool settled = shift.value("cash_variance", Json()).is_number();
    // A stored variance wins over a fresh calculation, so later changes to the sales do not move
    // it. Otherwise, with 100.00 at opening, 250.00 in cash sales and 345.00 counted, the result
    // is -5.00. An uncounted drawer shows 0.
    const double variance = settled ? numberOf(shift, "cash_variance")
                                    : closed ? dollars(counterCents(closing) - counterCents(opening) - cash) : 0.0;
    return {{"shift_id", shift.at("_id")},
            {"total_sales_count", count},
            {"total_revenue", dollars(revenue)},
            {"cash_sales", dollars(cash)},
            {"card_sales", dollars(card)},
            {"qr_sales", dollars(qr)},
            {"total_discounts_given", dollars(discounts)},
            {"total_tax_collected", dollars(taxes)},
            {"opening_float", opening},
            {"closing_cash", closing},
            {"cash_variance", variance},
            {"top_products", std::move(topProducts)},
            {"hourly_sales", std::move(hours)}};
}

} // namespace standin
