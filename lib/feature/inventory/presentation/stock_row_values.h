#pragma once

#include "feature/inventory/domain/inventory_item.h"

#include <QColor>
#include <QDateTime>
#include <QString>

// What a stock row shows of a record: its status and its four counts.
namespace inventory {

enum class StockStatus { outOfStock, lowStock, expiring, inStock };

// The first rule that holds: none on hand, at or below the reorder level (above 0), expiring
// within 30 days, else in stock. A negative quantity is neither out nor low.
StockStatus stockStatusOf(const InventoryItem &item, const QDateTime &now = QDateTime::currentDateTime());
QString stockStatusKey(StockStatus status);  // below "inventory_page."
QColor stockStatusColor(StockStatus status);

struct StockCounts {
    int onHand = 0;
    int reserved = 0;
    int incoming = 0;
    int available = 0;  // on hand less reserved; may be negative
    bool operator==(const StockCounts &) const = default;
};
StockCounts stockCountsOf(const InventoryItem &item);

// The product name when it holds more than blanks, else the product id.
QString stockDisplayName(const InventoryItem &item);

namespace stock_colors {
inline const QColor red{0xC6, 0x28, 0x28};
inline const QColor orange{0xE6, 0x51, 0x00};
inline const QColor amber{0xF5, 0x7F, 0x17};
inline const QColor green{0x2E, 0x7D, 0x32};
inline const QColor blue{0x15, 0x65, 0xC0};
inline const QColor purple{0x6A, 0x1B, 0x9A};
} // namespace stock_colors

} // namespace inventory
