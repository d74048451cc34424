/*
 * Turns a stock movement into the texts, colours and icon the history shows, and the history's
 * filters into a list query. A single mapping from type code to style feeds both the label and the
 * signed quantity, so a code outside the known four still gets something to show. The quantity's
 * colour and the detail rows are worked out apart from that mapping. Time crosses here in two
 * directions: stored moments are shown in local time, while the filter's local days become UTC
 * texts.
 */
#include "feature/inventory/presentation/transaction_display.h"

#include "core/i18n/i18n.h"
#include "core/utils/date_helpers.h"
#include "core/utils/money_formatter.h"
#include "feature/inventory/presentation/stock_row_values.h"

#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <cstdlib>

namespace inventory {

namespace {

// 23 × 3600 + 59 × 60 + 59: the seconds from midnight to 23:59:59 on a day of 24 hours.
constexpr int kHistoryLastSecondOfDay = 86399;

// The trimming is for the test alone; a caller shows the value with its blanks as they are.
bool hasMovementText(const std::optional<QString> &value) { return value && !value->trimmed().isEmpty(); }

} // namespace

// Built once on the first call and kept until the program ends, so callers may hold on to the
// reference.
const QStringList &transactionTypeCodes() {
    static const QStringList codes{QStringLiteral("IN"), QStringLiteral("OUT"), QStringLiteral("TRANSFER"),
                                   QStringLiteral("ADJUST")};
    return codes;
}

// The match is exact and case-sensitive: "in" lands on the last row. That row's empty label key is
// what tells transactionTypeLabel to show the code itself.
TransactionTypeStyle transactionTypeStyle(const QString &code) {
    if (code == QLatin1String("IN")) return {QStringLiteral("history.types.in"), QStringLiteral("+"), stock_colors::green, QChar(0xE5DB)};
    if (code == QLatin1String("OUT")) return {QStringLiteral("history.types.out"), QStringLiteral("-"), stock_colors::red, QChar(0xE5D8)};
    if (code == QLatin1String("TRANSFER"))
        return {QStringLiteral("history.types.transfer"), QStringLiteral("+"), stock_colors::blue, QChar(0xE8D4)};
    if (code == QLatin1String("ADJUST"))
        return {QStringLiteral("history.types.adjust"), QString(), stock_colors::orange, QChar(0xE429)};
    return {QString(), QStringLiteral("+"), history_colors::unknown, QChar(0xE8FD)};
}

QString transactionTypeLabel(const QString &code) {
    const auto style = transactionTypeStyle(code);
    return style.labelKey.isEmpty() ? code : i18n(QStringLiteral("inventory_page.") + style.labelKey);
}

QString signedQuantityText(const QString &prefix, int quantity) {
    // No prefix: the quantity carries its own direction, up or down.
    if (prefix.isEmpty()) {
        if (quantity == 0) return QStringLiteral("0");
        // Widened before abs because the magnitude of the smallest int, 2147483648, does not fit
        // in an int. The minus is U+2212 here, while the prefixed path below writes a plain
        // hyphen.
        return (quantity > 0 ? QStringLiteral("+") : QString(QChar(0x2212))) + QString::number(std::abs(qint64(quantity)));
    }
    // A "+" or "-" prefix says the direction the type implies; a negative quantity says its own.
    const bool directional = prefix == QLatin1String("+") || prefix == QLatin1String("-");
    if (quantity < 0 && directional) return QString::number(quantity);
    return prefix + QString::number(quantity);
}

QString transactionQuantityLabel(const InventoryTransaction &transaction) {
    return signedQuantityText(transactionTypeStyle(transaction.transactionType).quantityPrefix, transaction.quantity);
}

// Does not follow the style table: a transfer is blue there and green here, and an unknown code is
// green too.
QColor transactionQuantityColor(const QString &code) {
    if (code == QLatin1String("OUT")) return stock_colors::red;
    if (code == QLatin1String("ADJUST")) return stock_colors::orange;
    return stock_colors::green;
}

QString transactionDisplayName(const InventoryTransaction &transaction) {
    return hasMovementText(transaction.productName) ? *transaction.productName : transaction.productId;
}

QList<QPair<QString, QString>> transactionDetailRows(const InventoryTransaction &t) {
    // Without an explicit locale: the process's own date locale.
    const QLocale dates;
    QList<QPair<QString, QString>> rows{{QStringLiteral("history.detail.transaction_id"), t.id}};
    // Skips absent values only. A present but empty text still makes a row, which is why remarks
    // are tested for emptiness before they get here.
    const auto add = [&rows](const char *key, const std::optional<QString> &value) {
        if (value) rows.append({QStringLiteral("history.detail.") + QLatin1String(key), *value});
    };
    add("product_sku", t.productSku);
    // The code appears only beside a name, as in "Main (W1)"; a code without a name makes no row.
    if (t.warehouseName)
        add("warehouse", *t.warehouseName + (t.warehouseCode ? QStringLiteral(" (") + *t.warehouseCode + QLatin1Char(')') : QString()));
    add("variant_sku", t.variantSku);
    add("reference", t.referenceId);
    add("batch_number", t.batchNumber);
    add("serial_number", t.serialNumber);
    if (t.expiryDate) add("expiry_date", dates.toString(t.expiryDate->toLocalTime(), QStringLiteral("yyyy-MM-dd")));
    if (t.unitCost) add("unit_cost", MoneyFormatter::formatNumber(*t.unitCost, 2));
    add("performed_by", t.performedByName);
    if (t.remarks && !t.remarks->isEmpty()) add("remarks", t.remarks);
    if (t.createdAt) add("date", dates.toString(t.createdAt->toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    return rows;
}

// Absent filters stay unset. Page and limit keep the query's defaults, and
// TransactionHistoryCubit::load sets both itself.
TransactionListQuery historyQuery(const std::optional<QString> &warehouseId, const std::optional<QString> &type,
                                  const std::optional<HistoryDateRange> &range) {
    TransactionListQuery query;
    query.warehouseId = warehouseId;
    query.transactionType = type;
    if (range) {
        // In a UTC+7 zone, 1 to 2 May becomes 30 April 17:00:00 to 2 May 16:59:59 UTC. A range
        // whose first and last day are the same still spans that whole day.
        const QDateTime from(range->first, QTime(0, 0), Qt::LocalTime);
        const QDateTime to = QDateTime(range->last, QTime(0, 0), Qt::LocalTime).addSecs(kHistoryLastSecondOfDay);
        query.fromDate = toApiUtcString(from);
        query.toDate = toApiUtcString(to);
    }
    return query;
}

} // namespace inventory
