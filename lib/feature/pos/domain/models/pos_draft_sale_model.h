#pragma once

#include "feature/pos/domain/entities/pos_records.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace pos {

// A parked sale: a snapshot of the cart with the cashier, terminal and shift it belongs to,
// stored as one JSON text in the box "pos_drafts" (its form: data/pos_draft_sale_json.h).
struct PosDraftSaleModel {
    QString id;
    QDateTime createdAt;
    QDateTime updatedAt;
    QList<PosCartItemEntity> items;
    std::optional<PosCustomerEntity> customer;
    std::optional<QString> couponCode;
    qint64 loyaltyPointsUsed = 0;
    double subtotal = 0.0;
    double discountAmount = 0.0;
    double taxAmount = 0.0;
    double total = 0.0;
    std::optional<QString> cashierId;
    std::optional<QString> cashierName;
    std::optional<QString> terminalId;
    std::optional<QString> shiftId;
    std::optional<QString> notes;

    // The sum of the lines' quantities.
    qint64 itemCount() const;
    // "3 items – $12.50".
    QString summary() const;

    bool operator==(const PosDraftSaleModel &) const = default;
};

} // namespace pos
