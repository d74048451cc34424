/*
 * Maps the two enums to the texts the server is sent.
 */
#include "feature/inventory/domain/stock_requests.h"

namespace inventory {

QString wireName(StockOutReason reason) {
    switch (reason) {
    case StockOutReason::sale: return QStringLiteral("sale");
    case StockOutReason::damaged: return QStringLiteral("damaged");
    case StockOutReason::expired: return QStringLiteral("expired");
    case StockOutReason::count_adjustment: return QStringLiteral("count_adjustment");
    // Leaves the switch for the final return, which also answers for a value outside the enum.
    // With no default label, a compiler can warn when a new reason has no case.
    case StockOutReason::other: break;
    }
    return QStringLiteral("other");
}

QString wireName(AdjustmentType type) {
    switch (type) {
    case AdjustmentType::count: return QStringLiteral("count");
    case AdjustmentType::damage: return QStringLiteral("damage");
    case AdjustmentType::expired: return QStringLiteral("expired");
    case AdjustmentType::transfer: return QStringLiteral("transfer");
    case AdjustmentType::sample: return QStringLiteral("sample");
    // Handled by the final return, in the same way as `other` above.
    case AdjustmentType::found: break;
    }
    return QStringLiteral("found");
}

} // namespace inventory
