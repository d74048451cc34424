#pragma once

#include "core/utils/json.h"
#include "feature/inventory/domain/inventory_item.h"
#include "feature/inventory/domain/inventory_transaction.h"

#include <QString>

// The wire forms of the stock records. Required keys missing or of the wrong kind, and dates
// that cannot be read, throw JsonReadError.
namespace inventory {

// The record as the server sends it: every field of the entity but the customs code and status.
struct InventoryItemModel : InventoryItem {
    static InventoryItemModel fromJson(const Json &json);
    // The seventeen own keys; the "x_" keys are never written.
    Json toJson() const;
    QString toString() const;
    bool operator==(const InventoryItemModel &) const = default;
};

namespace InventoryItemModelX {
// A record of the list endpoint, its embedded product, warehouse and variant flattened first.
InventoryItemModel fromApiJson(const Json &json);
InventoryItem toEntity(const InventoryItemModel &model);
// As above, plus the customs code (the variant's, else the product's) and the product's status.
InventoryItem entityFromApiJson(const Json &json);
} // namespace InventoryItemModelX

struct InventoryTransactionModel : InventoryTransaction {
    std::optional<QDateTime> updatedAt;

    static InventoryTransactionModel fromJson(const Json &json);
    Json toJson() const;
    QString toString() const;
    bool operator==(const InventoryTransactionModel &) const = default;
};

namespace InventoryTransactionModelX {
// A movement of the history endpoint, whose references come populated as objects.
InventoryTransactionModel fromApiJson(const Json &json);
InventoryTransaction toEntity(const InventoryTransactionModel &model);
} // namespace InventoryTransactionModelX

} // namespace inventory
