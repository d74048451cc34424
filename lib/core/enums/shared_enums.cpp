/*
 * Converts between product list tab keys and the API's status values through the shared enum
 * table.
 */
#include "core/enums/shared_enums.h"

std::optional<ProductStatus> ProductStatusX::fromTabKey(const QString &tabKey) {
    if (tabKey == QLatin1String("all")) return std::nullopt;
    return fromCodeName<ProductStatus>(tabKey);
}

QString ProductStatusX::tabKeyFromApiValue(const std::optional<QString> &apiValue) {
    if (!apiValue || apiValue->isEmpty()) return QStringLiteral("all");
    const auto status = fromWireValue<ProductStatus>(*apiValue);
    // "pending_review" gives "pendingReview".
    return status ? codeName(*status) : *apiValue;
}
