#include "feature/inventory/domain/inventory_item.h"

namespace inventory {

bool InventoryItem::isExpiringSoon(const QDateTime &now) const {
    if (!expiryDate || !expiryDate->isValid()) return false;
    // Whole days toward zero: later today is day 0, a few hours ago is still day 0.
    const qint64 days = now.msecsTo(*expiryDate) / (24LL * 60 * 60 * 1000);
    return days >= 0 && days <= 30;
}

bool InventoryItem::isDraftProduct() const {
    return status.value_or(QString()).toLower() == QLatin1String("draft");
}

} // namespace inventory
