#include "feature/inventory/domain/stock_in_input.h"

namespace inventory {

namespace {

std::optional<QString> trimmedUnlessEmpty(const QString &text) {
    if (text.isEmpty()) return std::nullopt;
    return text.trimmed();
}

} // namespace

QString digitsOnly(const QString &text) {
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
    return digits;
}

QString leadingDecimal(const QString &text) {
    qsizetype end = 0;
    bool point = false;
    for (; end < text.size(); ++end) {
        const QChar c = text.at(end);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) continue;
        if (c == QLatin1Char('.') && !point) {
            point = true;
            continue;
        }
        break;
    }
    return text.left(end);
}

std::optional<QString> stockInQuantityError(const QString &text) {
    if (text.isEmpty()) return QStringLiteral("Quantity is required");
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 1) return QStringLiteral("Must be a positive number");
    return std::nullopt;
}

StockInRequest stockInRequestOf(const StockInInput &input) {
    StockInRequest request;
    request.productId = input.productId;
    request.warehouseId = input.warehouseId;
    request.quantity = input.quantity.trimmed().toInt();
    if (!input.unitCost.isEmpty()) {
        bool ok = false;
        const double cost = input.unitCost.trimmed().toDouble(&ok);
        if (ok) request.unitCost = cost;
    }
    request.batchNumber = trimmedUnlessEmpty(input.batchNumber);
    if (input.expiryDate) request.expiryDate = input.expiryDate->toString(QStringLiteral("yyyy-MM-dd"));
    request.remarks = trimmedUnlessEmpty(input.remarks);
    if (input.item) {
        request.variantSku = input.item->variantSku;
        request.variantId = input.item->variantId;
    }
    return request;
}

} // namespace inventory
