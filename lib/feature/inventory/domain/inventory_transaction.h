/*
 * Plain value types for the movement history. A TransactionListQuery carries the page and filters
 * to the repository, and a TransactionPage brings back the movements with their paging numbers.
 * Equality is member by member throughout.
 */
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace inventory {

// One stock movement; `transactionType` stays the server's text ("IN", "OUT", "TRANSFER", "ADJUST").
struct InventoryTransaction {
    QString id;
    QString productId;
    QString warehouseId;
    QString transactionType;
    int quantity = 0;
    std::optional<QString> referenceId;
    std::optional<QString> remarks;
    std::optional<QString> variantSku;
    std::optional<QString> variantId;
    std::optional<QString> batchNumber;
    std::optional<QString> serialNumber;
    std::optional<QDateTime> expiryDate;
    std::optional<double> unitCost;
    std::optional<QDateTime> createdAt;
    std::optional<QString> productName;
    std::optional<QString> productSku;
    std::optional<QString> productImageUrl;
    std::optional<QString> warehouseName;
    std::optional<QString> warehouseCode;
    std::optional<QString> performedByName;

    // The history list relies on this to tell a page joined at the end from a new list; a change
    // in one remark is enough to make two movements differ.
    bool operator==(const InventoryTransaction &) const = default;
};

// Pages count from 1; the defaults describe a single empty page.
struct PaginationMeta {
    int total = 0;
    int page = 1;
    int limit = 20;
    int totalPages = 1;

    bool operator==(const PaginationMeta &) const = default;
};

struct TransactionListQuery {
    int page = 1;
    int limit = 20;
    // An unset filter is left out of the request, which then covers that dimension without limit.
    std::optional<QString> warehouseId;
    std::optional<QString> transactionType;
    std::optional<QString> fromDate;  // ISO-8601 UTC
    std::optional<QString> toDate;

    bool operator==(const TransactionListQuery &) const = default;
};

struct TransactionPage {
    QList<InventoryTransaction> items;
    PaginationMeta meta;

    bool operator==(const TransactionPage &) const = default;
};

} // namespace inventory
