#pragma once

#include "core/utils/json.h"
#include "feature/pos/domain/entities/pos_sale_records.h"

#include <QList>
#include <QString>

// Readers of posted sales and shift summaries; the reading rules of the other POS records apply.
namespace pos {

struct PosSaleModel {
    QString id;
    QString saleId;
    QString receiptNumber;
    double total = 0.0;
    QString rawPaymentMethod; // as received
    std::optional<PosSalePaymentEntity> payment;
    qint64 coinsEarned = 0;
    QDateTime createdAt;

    static PosSaleModel fromJson(const Json &json);
    static QList<PosSaleModel> fromJsonList(const Json &list);
    PosSaleEntity toEntity() const;
    bool operator==(const PosSaleModel &) const = default;
};

struct PosTopProductModel {
    QString productId;
    QString productName;
    qint64 qtySold = 0;
    double revenue = 0.0;

    static PosTopProductModel fromJson(const Json &json);
    PosTopProductEntity toEntity() const;
    bool operator==(const PosTopProductModel &) const = default;
};

struct PosHourlySaleModel {
    qint64 hour = 0;
    qint64 count = 0;
    double revenue = 0.0;

    static PosHourlySaleModel fromJson(const Json &json);
    PosHourlySaleEntity toEntity() const;
    bool operator==(const PosHourlySaleModel &) const = default;
};

// Reads camel-case keys first and their snake-case forms when those are absent or null.
struct PosZReportModel {
    qint64 totalSalesCount = 0;
    double totalRevenue = 0.0;
    double cashSales = 0.0;
    double cardSales = 0.0;
    double qrSales = 0.0;
    double totalDiscountsGiven = 0.0;
    double totalTaxCollected = 0.0;
    double openingFloat = 0.0;
    double closingCash = 0.0;
    double cashVariance = 0.0;
    QList<PosTopProductModel> topProducts;
    QList<PosHourlySaleModel> hourlySales;

    static PosZReportModel fromJson(const Json &json);
    PosZReportEntity toEntity() const;
    bool operator==(const PosZReportModel &) const = default;
};

} // namespace pos
