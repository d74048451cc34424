/*
 * Turns an inventory record into what its stock row shows; stockStatusOf picks the status, and the
 * key and colour functions both map that status, so text and colour agree.
 */
#include "feature/inventory/presentation/stock_row_values.h"

namespace inventory {

StockStatus stockStatusOf(const InventoryItem &item, const QDateTime &now) {
    if (item.quantity == 0) return StockStatus::outOfStock;
    // With a reorder level of 10, a quantity of 10 is low and 11 is not. Low stock is tested
    // before expiry, so it hides an expiry that also holds.
    if (item.quantity > 0 && item.quantity <= item.reorderLevel) return StockStatus::lowStock;
    if (item.isExpiringSoon(now)) return StockStatus::expiring;
    return StockStatus::inStock;
}

QString stockStatusKey(StockStatus status) {
    switch (status) {
    case StockStatus::outOfStock: return QStringLiteral("status.out_of_stock");
    case StockStatus::lowStock: return QStringLiteral("status.low_stock");
    case StockStatus::expiring: return QStringLiteral("status.expiring");
    case StockStatus::inStock: break;
    }
    return QStringLiteral("status.in_stock");
}

QColor stockStatusColor(StockStatus status) {
    switch (status) {
    case StockStatus::outOfStock: return stock_colors::red;
    case StockStatus::lowStock: return stock_colors::orange;
    case StockStatus::expiring: return stock_colors::amber;
    case StockStatus::inStock: break;
    }
    return stock_colors::green;
}

StockCounts stockCountsOf(const InventoryItem &item) {
    StockCounts counts;
    counts.onHand = item.quantity;
    counts.reserved = item.quantityReserved.value_or(0);
    counts.incoming = item.quantityIncoming.value_or(0);
    // With 5 on hand and 8 reserved this gives -3.
    counts.available = item.quantity - counts.reserved;
    return counts;
}

QString stockDisplayName(const InventoryItem &item) {
    // Trimming serves the test alone: the name is returned with its blanks.
    if (item.productName && !item.productName->trimmed().isEmpty()) return *item.productName;
    return item.productId;
}

} // namespace inventory
