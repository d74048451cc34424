#include "feature/notification/domain/notification_item.h"

#include <nlohmann/json.hpp>

namespace notification {

namespace {

bool startsWith(const QString &text, const char *prefix) { return text.startsWith(QLatin1String(prefix)); }

bool isOneOf(const QString &text, std::initializer_list<const char *> values) {
    for (const char *value : values)
        if (text == QLatin1String(value)) return true;
    return false;
}

} // namespace

std::optional<QString> NotificationItem::screen() const {
    // Any value but null names it: a text as it is, anything else as its JSON text.
    if (!data || !json::hasValue(data->get(), "screen")) return std::nullopt;
    const Json &value = (*data)->at("screen");
    if (value.is_string()) return json::qstr(value.get<std::string>());
    return QString::fromUtf8(json::dump(value));
}

NotificationItem NotificationItem::copyWith(bool read, std::optional<QDateTime> readAt) const {
    NotificationItem copy = *this;
    copy.read = read;
    if (readAt) copy.readAt = std::move(readAt);
    return copy;
}

NotificationCategory NotificationItem::categoryOf(const QString &type) {
    if (startsWith(type, "order") || isOneOf(type, {"new_order_seller", "order_completed_seller", "pos_sale_completed"}))
        return NotificationCategory::order;
    if (isOneOf(type, {"promo", "coupon_expiring", "flash_sale_starting", "new_product", "new_product_from_followed_store"}))
        return NotificationCategory::promo;
    if (startsWith(type, "payment")) return NotificationCategory::payment;
    if (startsWith(type, "wallet")) return NotificationCategory::wallet;
    if (startsWith(type, "account")) return NotificationCategory::account;
    if (type.contains(QLatin1String("review"))) return NotificationCategory::review;
    if (startsWith(type, "product") || startsWith(type, "ecommerce_product") || isOneOf(type, {"low_stock", "restock_alert"}))
        return NotificationCategory::product;
    return NotificationCategory::system;
}

} // namespace notification
