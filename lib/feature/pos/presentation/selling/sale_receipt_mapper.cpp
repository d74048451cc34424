/*
 * Turns the JSON of a sale into the data for a printed receipt or for the details view. Both entry
 * points first use partsOf to find the sale and its lines under the accepted wrappings, then read
 * field by field. What the payload lacks comes from the list entry of the sale where it has the
 * value, else from a default. Amounts the sale recorded go before computed ones. Read errors are
 * not caught here and reach the caller.
 */
#include "feature/pos/presentation/selling/sale_receipt_mapper.h"

#include "core/errors/app_exception.h"
#include "core/utils/date_helpers.h"
#include "feature/pos/data/pos_sale_models.h"
#include "feature/pos/presentation/selling/cart_cubit.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace pos {

namespace {

// Holds copies, so pointers from mapAt into the sale stay valid as long as this object lives.
struct PayloadParts {
    Json sale;
    Json lines;
};

// Accepts {"data": {"sale": {...}, "lines": [...]}}, the same without the outer "data", or a bare
// sale with its lines under "items". A "lines" array goes before "items". The sale that comes back
// is always an object and the lines always an array, both empty if the payload has neither.
PayloadParts partsOf(const Json &payload) {
    const Json &data = payload.is_object() && payload.contains("data") && payload.at("data").is_object()
                           ? payload.at("data")
                           : payload;
    const Json &sale = data.is_object() && data.contains("sale") && data.at("sale").is_object() ? data.at("sale") : data;
    PayloadParts parts{sale.is_object() ? sale : Json::object(), Json::array()};
    if (data.is_object() && data.contains("lines") && data.at("lines").is_array())
        parts.lines = data.at("lines");
    else if (parts.sale.contains("items") && parts.sale.at("items").is_array())
        parts.lines = parts.sale.at("items");
    return parts;
}

// Null when the key is absent or holds something other than an object. A reference such as
// product_id may be a whole object or just an id; with a bare id the callers fall back to fields
// on the line itself.
const Json *mapAt(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_object() ? &*it : nullptr;
}

std::optional<qint64> wholeAt(const Json &object, const char *key) {
    const auto value = json::optNumber(object, key);
    if (!value) return std::nullopt;
    // Cuts towards zero: 2.9 becomes 2.
    return static_cast<qint64>(std::trunc(*value));
}

std::optional<QString> nonEmptyText(std::optional<QString> text) {
    if (text && text->isEmpty()) return std::nullopt;
    return text;
}

// The option values of a variant map, in the order it lists them; none when it has none.
QStringList optionValues(const Json *variant) {
    QStringList values;
    if (!variant) return values;
    const Json *options = mapAt(*variant, "options");
    if (!options) return values;
    for (const auto &item : options->items()) {
        const auto text = json::scalarText(item.value());
        // A value that cannot be read as text fails the whole mapping instead of leaving an option
        // out of the name.
        if (!text) throw JsonReadError(QStringLiteral("options"));
        values << *text;
    }
    return values;
}

// The price the sale recorded for the line; the variant's catalogue price (which may have changed
// since) only when the line carries none.
double recordedUnitPrice(const Json &line, const Json *variant) {
    if (const auto price = json::optNumber(line, "unit_price")) return *price;
    if (variant) return json::optNumber(*variant, "price").value_or(0.0);
    return 0.0;
}

// The line total the sale recorded; without one, the quantity at the recorded price less the line
// discount, by the cart's own rule.
double recordedLineTotal(const Json &line, qint64 qty, double unitPrice) {
    auto total = json::optNumber(line, "line_total");
    if (!total) total = json::optNumber(line, "total");
    if (total) return *total;
    return CartCubit::lineTotal(qty, unitPrice, json::optNumber(line, "item_discount_pct").value_or(0.0));
}

// Builds the name from the product, with the variant in brackets. A product "Tea" whose variant
// has the options "L" and "Hot" becomes "Tea(L,Hot)". When the variant is not an object, the
// line's variant_name is used: "Large" gives "Tea (Large)".
ReceiptLineItem receiptLine(const Json &line) {
    const Json *product = mapAt(line, "product_id");
    const Json *variant = mapAt(line, "variant_id");
    std::optional<QString> name = product ? json::optString(*product, "name") : std::nullopt;
    if (!product) {
        name = json::optString(line, "product_name");
        if (!name) name = json::optString(line, "name");
    }
    ReceiptLineItem item;
    item.name = name.value_or(QStringLiteral("Item")).trimmed();
    const QStringList options = optionValues(variant);
    if (!options.isEmpty()) item.name += QLatin1Char('(') + options.join(QLatin1Char(',')) + QLatin1Char(')');
    if (!variant) {
        if (const auto variantName = nonEmptyText(json::optString(line, "variant_name")))
            item.name += QStringLiteral(" (") + *variantName + QLatin1Char(')');
    }
    item.qty = wholeAt(line, "quantity").value_or(wholeAt(line, "qty").value_or(1));
    item.unitPrice = recordedUnitPrice(line, variant);
    item.lineTotal = recordedLineTotal(line, item.qty, item.unitPrice);
    // Copied only above 0, so a line without a discount keeps the field's default.
    if (const auto pct = json::optNumber(line, "item_discount_pct"); pct && *pct > 0) item.itemDiscountPct = *pct;
    return item;
}

// The match is exact and in lower case; any other text counts as cash.
PosPaymentMethod methodFromText(const QString &text) {
    if (text == QLatin1String("card")) return PosPaymentMethod::card;
    if (text == QLatin1String("qr")) return PosPaymentMethod::qr;
    if (text == QLatin1String("split")) return PosPaymentMethod::split;
    return PosPaymentMethod::cash;
}

std::optional<QString> cashierOf(const Json &sale) {
    if (const Json *cashier = mapAt(sale, "cashier_id")) {
        const QString first = json::optString(*cashier, "first_name").value_or(QString());
        const QString last = json::optString(*cashier, "last_name").value_or(QString());
        // Trimmed because a missing first or last name leaves the joining space at one end.
        if (!first.isEmpty() || !last.isEmpty()) return (first + QLatin1Char(' ') + last).trimmed();
        return json::optString(*cashier, "user_name").value_or(QString());
    }
    if (const Json *cashier = mapAt(sale, "cashier")) return json::optString(*cashier, "name");
    return std::nullopt;
}

} // namespace

ReceiptData receiptFromSalePayload(const Json &payload, const PosSaleEntity &entry,
                                   const CurrencySettingsEntity &settings) {
    const PayloadParts parts = partsOf(payload);
    const Json &sale = parts.sale;
    const Json *payment = mapAt(sale, "payment");
    ReceiptData receipt;
    receipt.receiptNumber = json::optString(sale, "receipt_number").value_or(entry.receiptNumber);
    auto id = json::optString(sale, "_id");
    if (!id) id = json::optString(sale, "id");
    receipt.saleId = id.value_or(entry.saleId);
    // value() throws on anything but an object, which partsOf rules out. An absent or unreadable
    // date falls back to the entry's.
    const auto at = parseApiDateTime(sale.value("created_at", Json()));
    receipt.createdAt = at ? at->toLocalTime() : entry.createdAt;
    // Entries that are not objects are skipped.
    for (const auto &line : parts.lines)
        if (line.is_object()) receipt.items.append(receiptLine(line));
    receipt.subtotal = json::optNumber(sale, "subtotal").value_or(0.0);
    receipt.discountTotal = json::optNumber(sale, "discount_total").value_or(0.0);
    receipt.taxTotal = json::optNumber(sale, "tax_total").value_or(0.0);
    receipt.total = json::optNumber(sale, "total").value_or(entry.total);
    // The payment object's method goes first, then the sale's payment_method, then cash.
    auto method = payment ? json::optString(*payment, "method") : std::nullopt;
    if (!method) method = json::optString(sale, "payment_method");
    receipt.paymentMethod = methodFromText(method.value_or(QStringLiteral("cash")));
    if (payment) {
        receipt.cashReceived = json::optNumber(*payment, "cash_received");
        receipt.changeGiven = json::optNumber(*payment, "change_given");
    }
    if (const Json *customer = mapAt(sale, "customer")) receipt.customerName = json::optString(*customer, "name");
    receipt.cashierName = cashierOf(sale);
    // Converts the total chosen above, so it must come after the fallback to the entry's total.
    receipt.khrTotal = settings.khrTotalForUsd(receipt.total);
    return receipt;
}

SaleDetailsContent saleDetailsFromPayload(const Json &payload, const PosSaleEntity &entry) {
    const PayloadParts parts = partsOf(payload);
    const Json &sale = parts.sale;
    SaleDetailsContent content;
    // Here the entry's payment goes before the payload's; the payload is read only when the entry
    // has none.
    auto payment = entry.payment;
    if (!payment) payment = posSalePaymentFromJson(sale.value("payment", Json()));
    if (payment) content.paymentRows = payment->detailRows(entry.paymentMethod);
    for (const auto &line : parts.lines) {
        if (!line.is_object()) continue;
        const Json *product = mapAt(line, "product_id");
        const Json *variant = mapAt(line, "variant_id");
        SaleDetailsLine item;
        item.quantity = wholeAt(line, "quantity").value_or(1);
        item.name = (product ? json::optString(*product, "name") : json::optString(line, "product_name"))
                        .value_or(QStringLiteral("Item"));
        const QStringList options = optionValues(variant);
        // Options get a field of their own here, where the receipt appends them to the name.
        if (!options.isEmpty()) item.options = options.join(QStringLiteral(", "));
        item.amount = recordedLineTotal(line, item.quantity, recordedUnitPrice(line, variant));
        content.lines.append(item);
    }
    // Without a recorded subtotal the entry's total stands in, where the receipt uses 0.
    content.subtotal = json::optNumber(sale, "subtotal").value_or(entry.total);
    content.discount = json::optNumber(sale, "discount_total").value_or(0.0);
    return content;
}

} // namespace pos
