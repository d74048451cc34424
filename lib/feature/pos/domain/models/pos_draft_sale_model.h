#pragma once

#include "core/utils/json.h"
#include "feature/pos/domain/entities/pos_records.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace pos {

// A parked sale: a snapshot of the cart with the cashier, terminal and shift it belongs to,
// stored as one JSON text in the box "pos_drafts".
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

    // Strict: a required key missing or of another JSON type, a date that is not a date, or an
    // optional key of another type throws JsonReadError naming the field.
    static PosDraftSaleModel fromJson(const Json &json);
    // Also throws JsonReadError for text that is not JSON.
    static PosDraftSaleModel fromJsonString(const QString &text);
    // Every key, nulls included; dates as local ISO-8601 text with the offset, so a reader in
    // any time zone gets the same instant back.
    Json toJson() const;
    QString toJsonString() const;

    // The sum of the lines' quantities.
    qint64 itemCount() const;
    // "3 items – $12.50".
    QString summary() const;

    bool operator==(const PosDraftSaleModel &) const = default;
};

} // namespace pos
