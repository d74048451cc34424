/*
 * Checks the texts of the stock-in form and turns them into a request. The quantity check and the
 * request read the number through the same helper, so both accept the same texts.
 */
#include "feature/inventory/domain/stock_in_input.h"

#include <limits>

namespace inventory {

namespace {

// The test comes before the trimming: "" gives none, while "  " gives a set but empty text.
std::optional<QString> trimmedUnlessEmpty(const QString &text) {
    if (text.isEmpty()) return std::nullopt;
    return text.trimmed();
}

} // namespace

TypedNumberRule stockQuantityRule() { return TypedNumberRule{.decimals = 0}; }

TypedNumberRule stockCostRule() { return TypedNumberRule{}; }

namespace {
// A quantity the request can carry, by the quantity rule.
std::optional<int> stockQuantityOf(const QString &text) {
    const auto value = readTypedNumber(text, stockQuantityRule()).value;
    // Compared as a double before the cast, since converting a value outside int's range is
    // undefined; 2147483648 gives none.
    if (value && *value <= double(std::numeric_limits<int>::max())) return int(*value);
    return std::nullopt;
}
} // namespace

std::optional<QString> stockInQuantityError(const QString &text) {
    if (text.isEmpty()) return QStringLiteral("Quantity is required");
    const auto value = stockQuantityOf(text);
    // A text that gives no number and a number below 1, such as 0, share this message.
    if (!value || *value < 1) return QStringLiteral("Must be a positive number");
    return std::nullopt;
}

StockInRequest stockInRequestOf(const StockInInput &input) {
    StockInRequest request;
    request.productId = input.productId;
    request.warehouseId = input.warehouseId;
    // A quantity that does not read becomes 0, so stockInQuantityError has to be passed first.
    request.quantity = stockQuantityOf(input.quantity).value_or(0);
    // The form refuses a cost that does not read before it gets here.
    if (const auto cost = readTypedNumber(input.unitCost, stockCostRule()).value) request.unitCost = *cost;
    request.batchNumber = trimmedUnlessEmpty(input.batchNumber);
    if (input.expiryDate) request.expiryDate = input.expiryDate->toString(QStringLiteral("yyyy-MM-dd"));
    request.remarks = trimmedUnlessEmpty(input.remarks);
    // The variant comes from the chosen record alone; without one, both variant fields stay unset.
    if (input.item) {
        request.variantSku = input.item->variantSku;
        request.variantId = input.item->variantId;
    }
    return request;
}

} // namespace inventory
