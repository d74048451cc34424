#pragma once

#include "core/utils/json_value.h"
#include "feature/pos/domain/entities/pos_records.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace pos {

// What the counter knows of the charges of a parked sale, so that it travels with the sale: an
// attempt whose outcome the counter never heard (the server may hold a sale under its reference,
// and charging the same request again must send that reference), and how many new attempts the
// cashier confirmed after such attempts.
struct PosParkedCharge {
    QString clientReference;  // empty: no attempt is unsettled
    JsonValue request;        // the sale body of that attempt, without its reference
    bool conflicted = false;  // the server holds another request under the reference
    qint64 confirmedAttempts = 0;

    bool isEmpty() const { return clientReference.isEmpty() && confirmedAttempts == 0; }
    bool operator==(const PosParkedCharge &) const = default;
};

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
    PosParkedCharge charge;

    // The sum of the lines' quantities.
    qint64 itemCount() const;
    // "3 items – $12.50".
    QString summary() const;

    bool operator==(const PosDraftSaleModel &) const = default;
};

} // namespace pos
