#include "feature/pos/domain/models/pos_sale_models.h"

#include "feature/pos/domain/models/pos_json_readers.h"

namespace pos {

namespace {
std::optional<QString> text(const Json &json, const char *key) { return readText(member(json, key), key); }

template <class Model>
QList<Model> readObjects(const Json &list) {
    QList<Model> out;
    if (!list.is_array()) return out;
    for (const Json &entry : list)
        if (entry.is_object()) out.append(Model::fromJson(entry));
    return out;
}
} // namespace

PosSaleModel PosSaleModel::fromJson(const Json &json) {
    PosSaleModel m;
    const Json &payment = member(json, "payment");
    m.payment = PosSalePaymentEntity::tryParse(payment);
    std::optional<QString> method;
    if (payment.is_object()) method = text(payment, "method");
    if (!method) method = text(json, "payment_method");
    m.rawPaymentMethod = method.value_or(QStringLiteral("cash"));

    m.id = readId(json);
    m.saleId = text(json, "sale_id").value_or(text(json, "_id").value_or(QString()));
    m.receiptNumber = text(json, "receipt_number").value_or(QString());
    m.total = parseDouble(member(json, "total"));
    m.coinsEarned = parseInt(member(json, "coins_earned"));
    m.createdAt = readDate(member(json, "created_at")).value_or(QDateTime::currentDateTime());
    return m;
}

QList<PosSaleModel> PosSaleModel::fromJsonList(const Json &list) { return readObjects<PosSaleModel>(list); }

PosSaleEntity PosSaleModel::toEntity() const {
    return {id, saleId, receiptNumber, total, parsePaymentMethod(rawPaymentMethod), payment, coinsEarned, createdAt};
}

PosTopProductModel PosTopProductModel::fromJson(const Json &json) {
    PosTopProductModel m;
    m.productId = readText(memberOr(json, "productId", "product_id"), "product_id").value_or(QString());
    m.productName = readText(memberOr(json, "productName", "product_name"), "product_name").value_or(QString());
    m.qtySold = parseInt(memberOr(json, "qtySold", "qty_sold"));
    m.revenue = parseDouble(member(json, "revenue"));
    return m;
}

PosTopProductEntity PosTopProductModel::toEntity() const { return {productId, productName, qtySold, revenue}; }

PosHourlySaleModel PosHourlySaleModel::fromJson(const Json &json) {
    return {parseInt(member(json, "hour")), parseInt(member(json, "count")), parseDouble(member(json, "revenue"))};
}

PosHourlySaleEntity PosHourlySaleModel::toEntity() const { return {hour, count, revenue}; }

PosZReportModel PosZReportModel::fromJson(const Json &json) {
    PosZReportModel m;
    m.topProducts = readObjects<PosTopProductModel>(memberOr(json, "topProducts", "top_products"));
    m.hourlySales = readObjects<PosHourlySaleModel>(memberOr(json, "hourlySales", "hourly_sales"));
    m.totalSalesCount = parseInt(memberOr(json, "totalSalesCount", "total_sales_count"));
    m.totalRevenue = parseDouble(memberOr(json, "totalRevenue", "total_revenue"));
    m.cashSales = parseDouble(memberOr(json, "cashSales", "cash_sales"));
    m.cardSales = parseDouble(memberOr(json, "cardSales", "card_sales"));
    m.qrSales = parseDouble(memberOr(json, "qrSales", "qr_sales"));
    m.totalDiscountsGiven = parseDouble(memberOr(json, "totalDiscountsGiven", "total_discounts_given"));
    m.totalTaxCollected = parseDouble(memberOr(json, "totalTaxCollected", "total_tax_collected"));
    m.openingFloat = parseDouble(memberOr(json, "openingFloat", "opening_float"));
    m.closingCash = parseDouble(memberOr(json, "closingCash", "closing_cash"));
    m.cashVariance = parseDouble(memberOr(json, "cashVariance", "cash_variance"));
    return m;
}

PosZReportEntity PosZReportModel::toEntity() const {
    PosZReportEntity e{totalSalesCount, totalRevenue, cashSales, cardSales, qrSales, totalDiscountsGiven,
                       totalTaxCollected, openingFloat, closingCash, cashVariance, {}, {}};
    for (const auto &p : topProducts) e.topProducts.append(p.toEntity());
    for (const auto &h : hourlySales) e.hourlySales.append(h.toEntity());
    return e;
}

} // namespace pos
