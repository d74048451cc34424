#pragma once

#include "feature/inventory/domain/inventory_item.h"

#include <QColor>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

// The four operations a stock row offers and the pages that record them.
namespace inventory {

enum class StockAction { stockIn, stockOut, adjustment, transfer };

struct StockActionEntry {
    StockAction action;
    QString key;               // below "inventory_page.actions."
    QChar glyph;               // Material Icons
    QColor color;
    QString permissionAction;  // on the resource "inventory"
};
const QList<StockActionEntry> &stockActionEntries();

// The one place that builds each operation's page for a record.
QWidget *buildStockActionPage(StockAction action, const InventoryItem &item, QWidget *parent);

// A stock page reports that it recorded its operation before it leaves its navigator.
void finishStockPage(QWidget *page, bool recorded);
// Pushes the action's page above `context` and completes when the page has left: true only when
// the page finished with true.
QCoro::Task<bool> runStockActionPage(QWidget *context, StockAction action, InventoryItem item);

} // namespace inventory
