#pragma once

#include "feature/pos/domain/entities/pos_enums.h"
#include "feature/pos/domain/entities/pos_sale_payment_entity.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace pos {

// A line of a recorded sale, as far as the counter checks it against the cart it charged.
struct PosSaleLineEntity {
    QString productId;
    std::optional<QString> variantId;
    qint64 quantity = 0;

    bool operator==(const PosSaleLineEntity &) const = default;
};

// A completed sale.
struct PosSaleEntity {
    QString id;
    QString saleId; // "sale_id" from the server, else the record id
    QString receiptNumber;
    double total = 0.0; // USD
    PosPaymentMethod paymentMethod = PosPaymentMethod::cash;
    std::optional<PosSalePaymentEntity> payment;
    QList<PosSaleLineEntity> lines; // "items"
    qint64 coinsEarned = 0;
    QDateTime createdAt;

    // The list line of the sale: from its payment details when it has them.
    QString paymentListSubtitle(const QString &suffix) const;

    bool operator==(const PosSaleEntity &) const = default;
};

struct PosTopProductEntity {
    QString productId;
    QString productName;
    qint64 qtySold = 0;
    double revenue = 0.0;

    bool operator==(const PosTopProductEntity &) const = default;
};

struct PosHourlySaleEntity {
    qint64 hour = 0; // hour of the day
    qint64 count = 0;
    double revenue = 0.0;

    bool operator==(const PosHourlySaleEntity &) const = default;
};

// The closing summary of one shift. Money in USD; the variance is counted minus expected cash.
struct PosZReportEntity {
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
    QList<PosTopProductEntity> topProducts;
    QList<PosHourlySaleEntity> hourlySales;

    bool operator==(const PosZReportEntity &) const = default;
};

enum class PosReceiptFormat { json };

struct PosReceiptQueryDto {
    PosReceiptFormat format = PosReceiptFormat::json;

    // {"format": "json"}
    QList<QPair<QString, QString>> toQuery() const;

    bool operator==(const PosReceiptQueryDto &) const = default;
};

} // namespace pos
