/*
 * Reads sales, their payments and the shift report from the server's JSON. PosSaleModel::fromJson
 * is the entry for a sale and calls posSalePaymentFromJson for the payment block, while
 * PosZReportModel::fromJson builds a report with the readers of its two lists. Two tables that
 * pair key names with pointers to members drive the loops filling the report's amounts and the
 * payment's text details, so such a field is added as a row and not as code.
 */
#include "feature/pos/data/pos_sale_models.h"

#include "feature/pos/data/pos_json_readers.h"

#include <nlohmann/json.hpp>

namespace pos {

namespace {
std::optional<QString> modelText(const Json &json, const char *key) { return memberText(json, key); }

// A money figure of the report: the camel-case key, else its snake-case form.
struct ReportAmount {
    const char *key;
    const char *snakeKey;
    double PosZReportEntity::*member;
};

constexpr ReportAmount kReportAmounts[] = {
    {"totalRevenue", "total_revenue", &PosZReportEntity::totalRevenue},
    {"cashSales", "cash_sales", &PosZReportEntity::cashSales},
    {"cardSales", "card_sales", &PosZReportEntity::cardSales},
    {"qrSales", "qr_sales", &PosZReportEntity::qrSales},
    {"totalDiscountsGiven", "total_discounts_given", &PosZReportEntity::totalDiscountsGiven},
    {"totalTaxCollected", "total_tax_collected", &PosZReportEntity::totalTaxCollected},
    {"openingFloat", "opening_float", &PosZReportEntity::openingFloat},
    {"closingCash", "closing_cash", &PosZReportEntity::closingCash},
    {"cashVariance", "cash_variance", &PosZReportEntity::cashVariance},
};

// Any value but null as text.
std::optional<QString> anyTextOf(const Json &value) {
    if (value.is_null()) return std::nullopt;
    return anyText(value);
}

// A text detail of the payment: the key, else the fallback key (none when there is none).
struct PaymentText {
    const char *key;
    const char *fallbackKey;
    std::optional<QString> PosSalePaymentEntity::*member;
};

constexpr PaymentText kPaymentTexts[] = {
    {"card_last4", nullptr, &PosSalePaymentEntity::cardLast4},
    {"card_auth_code", nullptr, &PosSalePaymentEntity::cardAuthCode},
    {"bakong_payment_id", "id", &PosSalePaymentEntity::bakongPaymentId},
    {"bakong_transaction_id", nullptr, &PosSalePaymentEntity::bakongTransactionId},
    {"md5", nullptr, &PosSalePaymentEntity::md5},
    {"paid_currency", "currency", &PosSalePaymentEntity::paidCurrency},
    {"payment_status", "status", &PosSalePaymentEntity::paymentStatus},
};
} // namespace

// A value that is no object means the sale has no payment block, which stays distinct from a block
// with empty details.
std::optional<PosSalePaymentEntity> posSalePaymentFromJson(const Json &value) {
    if (!value.is_object()) return std::nullopt;
    PosSalePaymentEntity p;

    // Without an array the split lines keep their default. Within one, a line that lacks its
    // amount counts as 0.0 and one without a method is parsed from empty text, so missing fields
    // do not drop a line.
    const Json &split = member(value, "split_payments");
    if (split.is_array()) {
        QList<PosSplitPaymentLine> lines;
        forEachObject(split, [&](const Json &entry) {
            const auto method = readText(member(entry, "method"), "method");
            lines.append({parsePaymentMethod(method.value_or(QString())),
                          parseAmount(member(entry, "amount")).value_or(0.0)});
        });
        p.splitPayments = std::move(lines);
    }

    p.cashReceived = parseAmount(member(value, "cash_received"));
    p.changeGiven = parseAmount(member(value, "change_given"));
    p.paidAmount = parseAmount(memberOr(value, "paid_amount", "amount"));

    // The null check picks the one-key lookup for rows without a fallback, since a null pointer is
    // no usable key. A block {id: "b7", currency: "USD"} fills bakongPaymentId with "b7" and
    // paidCurrency with "USD" and leaves the other text details unset.
    for (const auto &row : kPaymentTexts)
        p.*row.member = anyTextOf(row.fallbackKey ? memberOr(value, row.key, row.fallbackKey) : member(value, row.key));
    return p;
}

PosSaleModel PosSaleModel::fromJson(const Json &json) {
    PosSaleModel m;
    const Json &payment = member(json, "payment");
    m.payment = posSalePaymentFromJson(payment);
    // The method inside the payment block wins over the sale's own payment_method, and with
    // neither the sale counts as cash. No payment block and payment_method "card" gives the raw
    // text "card", from which paymentMethod is then parsed.
    std::optional<QString> method;
    if (payment.is_object()) method = modelText(payment, "method");
    if (!method) method = modelText(json, "payment_method");
    m.rawPaymentMethod = method.value_or(QStringLiteral("cash"));
    m.paymentMethod = parsePaymentMethod(m.rawPaymentMethod);

    m.id = readId(json);
    // Prefers sale_id, then _id, then empty text. The argument of value_or is evaluated in any
    // case, so _id is read even when sale_id is there.
    m.saleId = modelText(json, "sale_id").value_or(modelText(json, "_id").value_or(QString()));
    m.receiptNumber = modelText(json, "receipt_number").value_or(QString());
    m.total = parseDouble(member(json, "total"));
    forEachObject(memberOr(json, "items", "line_items"), [&](const Json &line) {
        // Both ids are turned into text whatever their JSON type. A missing product becomes empty
        // text, while a missing variant stays unset, so a line without a variant can be told from
        // one with a blank id.
        const Json &product = member(line, "product_id");
        const Json &variant = member(line, "variant_id");
        m.lines.append({product.is_null() ? QString() : anyText(product),
                        variant.is_null() ? std::nullopt : std::optional<QString>(anyText(variant)),
                        parseInt(memberOr(line, "quantity", "qty"))});
    });
    m.coinsEarned = parseInt(member(json, "coins_earned"));
    // A sale without a readable date takes the moment of reading, so reading the same answer twice
    // gives two different times.
    m.createdAt = readDate(member(json, "created_at")).value_or(QDateTime::currentDateTime());
    return m;
}

QList<PosSaleModel> PosSaleModel::fromJsonList(const Json &list) { return readObjects(list, &fromJson); }

PosTopProductModel PosTopProductModel::fromJson(const Json &json) {
    PosTopProductModel m;
    m.productId = readText(memberOr(json, "productId", "product_id"), "product_id").value_or(QString());
    m.productName = readText(memberOr(json, "productName", "product_name"), "product_name").value_or(QString());
    m.qtySold = parseInt(memberOr(json, "qtySold", "qty_sold"));
    m.revenue = parseDouble(member(json, "revenue"));
    return m;
}

PosHourlySaleModel PosHourlySaleModel::fromJson(const Json &json) {
    PosHourlySaleModel m;
    m.hour = parseInt(member(json, "hour"));
    m.count = parseInt(member(json, "count"));
    m.revenue = parseDouble(member(json, "revenue"));
    return m;
}

PosZReportModel PosZReportModel::fromJson(const Json &json) {
    PosZReportModel m;
    forEachObject(memberOr(json, "topProducts", "top_products"),
                  [&](const Json &entry) { m.topProducts.append(PosTopProductModel::fromJson(entry)); });
    forEachObject(memberOr(json, "hourlySales", "hourly_sales"),
                  [&](const Json &entry) { m.hourlySales.append(PosHourlySaleModel::fromJson(entry)); });
    m.totalSalesCount = parseInt(memberOr(json, "totalSalesCount", "total_sales_count"));
    // Each row names the member to write, so an amount without a row in kReportAmounts would keep
    // its default and raise no error.
    for (const auto &row : kReportAmounts) m.*row.member = parseDouble(memberOr(json, row.key, row.snakeKey));
    return m;
}

} // namespace pos
