/*
 * Value types that the screens fill in and the repository posts, one per operation, with a
 * separate type for the lines of a transfer. The two enums reach the server as text through
 * wireName. Equality is member by member.
 */
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The bodies of the four stock operations.
namespace inventory {

// Optionals left unset are left out of the body, so the server can tell "not given" from an empty
// text.
struct StockInRequest {
    QString productId;
    QString warehouseId;
    int quantity = 0;
    std::optional<QString> remarks;
    std::optional<double> unitCost;
    std::optional<QString> batchNumber;
    std::optional<QString> expiryDate;  // year-month-day, e.g. 2027-03-09
    std::optional<QString> variantSku;
    std::optional<QString> variantId;

    bool operator==(const StockInRequest &) const = default;
};

// The enumerators are spelled like their wire texts; a new one also needs a case in wireName.
enum class StockOutReason { sale, damaged, expired, count_adjustment, other };
QString wireName(StockOutReason reason);

// Here the reason is already text, so the caller runs wireName; an adjustment keeps its enum until
// it is serialised.
struct StockOutRequest {
    QString productId;
    QString warehouseId;
    int quantity = 0;
    QString reason;  // wire name of a StockOutReason
    QString remarks;
    std::optional<QString> variantSku;
    std::optional<QString> variantId;

    bool operator==(const StockOutRequest &) const = default;
};

enum class AdjustmentType { count, damage, expired, transfer, sample, found };
QString wireName(AdjustmentType type);

struct StockAdjustment {
    QString id;  // not sent
    QString inventoryItemId;
    AdjustmentType type = AdjustmentType::count;
    int quantityChange = 0;
    QString reason;
    // When unset it is sent as null, not left out.
    std::optional<QString> referenceNumber;
    QStringList proofImageUrls;
    // Converted to UTC text when the body is built.
    QDateTime timestamp;
    QString userId;

    bool operator==(const StockAdjustment &) const = default;
};

struct StockTransferItem {
    QString productId;
    int quantity = 0;
    std::optional<QString> variantSku;  // shown, not sent
    std::optional<QString> productVariantId;

    bool operator==(const StockTransferItem &) const = default;
};

struct StockTransfer {
    QString sourceWarehouseId;
    QString destinationWarehouseId;
    // Required: the repository trims it and refuses the transfer if nothing is left.
    QString locationId;  // a node of the source warehouse's zone tree
    QList<StockTransferItem> items;
    std::optional<QString> remarks;

    bool operator==(const StockTransfer &) const = default;
};

} // namespace inventory
