#pragma once

#include "feature/inventory/domain/inventory_transaction.h"
#include "shared/date_range.h"

#include <QChar>
#include <QColor>
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// What the movement history shows of a movement, and the queries its filters make.
namespace inventory {

// One row of the movement-type table; chips, rows and the detail sheet all read it.
struct TransactionTypeStyle {
    QString labelKey;  // below "inventory_page."; empty for a code outside the table
    QString quantityPrefix;  // "+" or "-"; empty where the quantity's own sign says the way (adjustments)
    QColor color;      // icon, pill and chip
    QChar icon;        // Material Icons
};

// "IN", "OUT", "TRANSFER", "ADJUST": the order of the filter chips.
const QStringList &transactionTypeCodes();
TransactionTypeStyle transactionTypeStyle(const QString &code);
// The translated label, or the code itself when it is outside the table.
QString transactionTypeLabel(const QString &code);
// A quantity after its type's prefix; a negative one keeps only its own minus in place of a "+"
// or "-" (a transfer out of -5 reads "-5", never "+-5"); without a prefix the quantity's own
// direction: an adjustment reads "−3" or "+3".
QString signedQuantityText(const QString &prefix, int quantity);
// The type's prefix and the movement's quantity as a whole number, through signedQuantityText.
QString transactionQuantityLabel(const InventoryTransaction &transaction);
// Red for a stock-out, orange for an adjustment, green for every other type.
QColor transactionQuantityColor(const QString &code);
// The product name when it holds more than blanks, else the product id.
QString transactionDisplayName(const InventoryTransaction &transaction);

// The detail sheet's rows in order, each a label key (below "inventory_page.") and its value;
// the id always, the others only when present.
QList<QPair<QString, QString>> transactionDetailRows(const InventoryTransaction &transaction);

// The days the history's date filter spans.
using HistoryDateRange = DateRange;

// Page 1 of the history with these filters; a range runs from local midnight of its first day
// to 23:59:59 local of its last, both sent in UTC.
TransactionListQuery historyQuery(const std::optional<QString> &warehouseId, const std::optional<QString> &type,
                                  const std::optional<HistoryDateRange> &range);

namespace history_colors {
inline const QColor unknown{0x54, 0x6E, 0x7A};
} // namespace history_colors

} // namespace inventory
