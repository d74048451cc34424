#pragma once

#include "core/utils/json_value.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace product {

struct ProductVariant {
    QString id;
    QString sku;
    std::optional<QString> barcode;
    double price = 0.0;
    std::optional<double> compareAtPrice;
    std::optional<double> costPrice;
    std::optional<double> coinPrice;  // price in coins
    std::optional<bool> coinEnabled;
    std::optional<bool> cashEnabled;
    std::optional<QString> hsCode;
    // Attribute name to value (colour, size, ...), a JSON object in the server's order.
    std::optional<JsonValue> options;
    std::optional<QStringList> imageIds;
    std::optional<double> stockQuantity;
    std::optional<bool> isActive;
    std::optional<qint64> sortOrder;

    // "Color: Red, Size: XL" from the options, or the sku when there are none.
    QString name() const;

    bool operator==(const ProductVariant &) const = default;
};

} // namespace product
