#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace inventory {

// The stock of one product or variant in one warehouse.
struct InventoryItem {
    QString id;
    QString storeId;
    QString productId;
    QString warehouseId;
    int quantity = 0;
    int reorderLevel = 0;
    std::optional<int> quantityReserved;
    std::optional<int> quantityIncoming;
    std::optional<QDateTime> lastCountDate;
    std::optional<QString> variantId;
    std::optional<QString> variantSku;
    std::optional<QString> batchNumber;
    std::optional<QString> serialNumber;
    std::optional<QDateTime> expiryDate;
    std::optional<QString> binLocation;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QString> productName;
    std::optional<QString> productThumbnailUrl;
    std::optional<QString> hsCode;
    std::optional<QString> warehouseName;
    // Option name and value in the order the server sent them.
    std::optional<QList<QPair<QString, QString>>> variantOptions;
    std::optional<QString> status;

    // Expires between now and 30 whole days ahead (days truncated toward zero, local clock).
    bool isExpiringSoon(const QDateTime &now = QDateTime::currentDateTime()) const;
    bool isDraftProduct() const;

    bool operator==(const InventoryItem &) const = default;
};

} // namespace inventory
