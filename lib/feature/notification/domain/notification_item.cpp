#include "feature/notification/domain/notification_item.h"

#include "core/utils/date_helpers.h"

#include <stdexcept>

namespace notification {

namespace {

// The text of any JSON value: a string as it is, anything else as its JSON text. Null and absent
// give none.
std::optional<QString> textForm(const Json &object, const char *key) {
    if (!json::hasValue(object, key)) return std::nullopt;
    const Json &value = object.at(key);
    if (value.is_string()) return json::qstr(value.get<std::string>());
    return QString::fromUtf8(json::dump(value));
}

QString readId(const Json &json) {
    const char *key = json::hasValue(json, "_id") ? "_id" : "id";
    if (!json::hasValue(json, key)) return {};
    const Json &value = json.at(key);
    if (value.is_object() && value.contains("$oid") && value.at("$oid").is_string())
        return json::qstr(value.at("$oid").get<std::string>());
    return textForm(json, key).value_or(QString());
}

std::optional<QDateTime> readTime(const Json &json, const char *key) {
    if (!json::has(json, key)) return std::nullopt;
    try {
        return parseApiDateTime(json.at(key));
    } catch (const std::range_error &) {
        return std::nullopt;  // milliseconds beyond any calendar: no time rather than no entry
    }
}

bool startsWith(const QString &text, const char *prefix) { return text.startsWith(QLatin1String(prefix)); }

bool isOneOf(const QString &text, std::initializer_list<const char *> values) {
    for (const char *value : values)
        if (text == QLatin1String(value)) return true;
    return false;
}

} // namespace

NotificationItem NotificationItem::fromJson(const Json &json) {
    NotificationItem item;
    if (!json.is_object()) return item;
    item.id = readId(json);
    item.type = textForm(json, "type").value_or(QStringLiteral("general"));
    item.title = textForm(json, "title").value_or(QString());
    item.message = textForm(json, "message").value_or(QString());
    if (json::has(json, "data") && json.at("data").is_object()) item.data = json.at("data");
    item.read = json::has(json, "read") && json.at("read").is_boolean() && json.at("read").get<bool>();
    item.readAt = readTime(json, "read_at");
    item.createdAt = readTime(json, "created_at");
    return item;
}

std::optional<QString> NotificationItem::screen() const {
    if (!data) return std::nullopt;
    return textForm(*data, "screen");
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
