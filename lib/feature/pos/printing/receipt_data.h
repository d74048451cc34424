#pragma once

#include "feature/pos/domain/entities/pos_enums.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace pos {

// One receipt line. `name` carries the variant as "Product(Variant)".
struct ReceiptLineItem {
    QString name;
    qint64 qty = 0;
    double unitPrice = 0.0;
    double lineTotal = 0.0;
    std::optional<double> itemDiscountPct; // only when the line discount is above 0

    bool operator==(const ReceiptLineItem &) const = default;
};

// The content of one receipt; amounts in US dollars.
struct ReceiptData {
    QString receiptNumber;
    QString saleId;
    QDateTime createdAt;
    QList<ReceiptLineItem> items;
    double subtotal = 0.0;
    double discountTotal = 0.0;
    double taxTotal = 0.0;
    double total = 0.0;
    PosPaymentMethod paymentMethod = PosPaymentMethod::cash;
    std::optional<double> cashReceived; // cash sales only
    std::optional<double> changeGiven;  // cash sales only
    std::optional<QString> customerName;
    std::optional<QString> cashierName;
    std::optional<QString> couponCode;
    std::optional<qint64> loyaltyPointsUsed;
    std::optional<qint64> coinsEarned;
    std::optional<double> khrTotal;

    bool operator==(const ReceiptData &) const = default;
};

} // namespace pos
