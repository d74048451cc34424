#pragma once

#include "feature/pos/domain/entities/pos_enums.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace pos {

// One part of a split payment.
struct PosSplitPaymentLine {
    PosPaymentMethod method = PosPaymentMethod::cash;
    double amount = 0.0; // USD

    bool operator==(const PosSplitPaymentLine &) const = default;
};

// The tender details of a posted sale, as its "payment" object gives them.
struct PosSalePaymentEntity {
    std::optional<double> cashReceived; // USD
    std::optional<double> changeGiven;  // USD
    std::optional<QString> cardLast4;
    std::optional<QString> cardAuthCode;
    std::optional<QString> bakongPaymentId;
    std::optional<QString> bakongTransactionId;
    std::optional<QString> md5; // key of the KHQR payment's status
    std::optional<double> paidAmount; // in paidCurrency
    std::optional<QString> paidCurrency;
    std::optional<QString> paymentStatus;
    std::optional<QList<PosSplitPaymentLine>> splitPayments;

    // One line for a sale in a list: method, tender details, then `suffix`, joined with " · ".
    QString buildListSubtitle(PosPaymentMethod method, const QString &suffix) const;
    // Label and value rows for the sale details, following `method` (the sale's own method).
    QList<QPair<QString, QString>> detailRows(PosPaymentMethod method) const;

    bool operator==(const PosSalePaymentEntity &) const = default;
};

// "CASH", "CARD", "QR", "SPLIT".
QString paymentMethodLabel(PosPaymentMethod method);

} // namespace pos
