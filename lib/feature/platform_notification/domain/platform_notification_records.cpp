/*
 * Translates the notification enumerations between wire text and what the screens show, and writes
 * the records out as diagnostic text. The fromApi functions look the text up in the EnumInfo
 * tables and put a default in place of a missing or unknown value, so reading a status, category
 * or target does not fail. Labels, colours and icons come from switches whose last return repeats
 * the look of that same default. The toString functions chain fields onto record_text::Fields, and
 * some leave members out.
 */
#include "feature/platform_notification/domain/platform_notification_records.h"

#include "core/utils/record_text_form.h"

#include <algorithm>

namespace platform_notification {

PlatformNotificationCategory PlatformNotificationCategoryX::fromApi(const std::optional<QString> &value) {
    if (!value) return PlatformNotificationCategory::promotional;
    // An unknown text is not reported: "order_payment" gives orderPayment, but a category added on
    // the server later would read as promotional until it has an entry in the table.
    return fromWireValue<PlatformNotificationCategory>(*value).value_or(PlatformNotificationCategory::promotional);
}

// The wire texts in the table differ from one another, so fromApi reads each value written here
// back as the same category.
QString PlatformNotificationCategoryX::wire(PlatformNotificationCategory value) { return wireValue(value); }

QString PlatformNotificationCategoryX::label(PlatformNotificationCategory value) {
    // There is no default case, so a compiler that warns about unhandled enumerators can point at
    // this switch when a category is added. The return after it serves only a value outside the
    // enumeration.
    switch (value) {
    case PlatformNotificationCategory::promotional: return QStringLiteral("Promotional");
    case PlatformNotificationCategory::systemAlert: return QStringLiteral("System Alert");
    case PlatformNotificationCategory::orderPayment: return QStringLiteral("Order & Payment");
    case PlatformNotificationCategory::loyaltyReward: return QStringLiteral("Loyalty & Reward");
    }
    return QStringLiteral("Promotional");
}

QColor PlatformNotificationCategoryX::color(PlatformNotificationCategory value) {
    switch (value) {
    // The numbers are 0xAARRGGBB, and the leading FF makes the colour opaque. 0xFFE53935 below is
    // red 229, green 57, blue 53.
    case PlatformNotificationCategory::promotional: return QColor::fromRgba(0xFFFF8F00);
    case PlatformNotificationCategory::systemAlert: return QColor::fromRgba(0xFFE53935);
    case PlatformNotificationCategory::orderPayment: return QColor::fromRgba(0xFF1E88E5);
    case PlatformNotificationCategory::loyaltyReward: return QColor::fromRgba(0xFF8E24AA);
    }
    return QColor::fromRgba(0xFFFF8F00);
}

QChar PlatformNotificationCategoryX::icon(PlatformNotificationCategory value) {
    switch (value) {
    // The glyphs sit in Unicode's private use area, so they show as icons only when drawn with the
    // Material Icons font. Each code is below 0x10000 and so fits one QChar.
    case PlatformNotificationCategory::promotional: return QChar(0xEF49);    // campaign
    case PlatformNotificationCategory::systemAlert: return QChar(0xF083);    // warning_amber
    case PlatformNotificationCategory::orderPayment: return QChar(0xEF6E);   // receipt_long
    case PlatformNotificationCategory::loyaltyReward: return QChar(0xE8F6);  // card_giftcard
    }
    return QChar(0xEF49);
}

PlatformNotificationTarget PlatformNotificationTargetX::fromApi(const std::optional<QString> &value) {
    if (!value) return PlatformNotificationTarget::customer;
    // An unknown target reads as customer, so a record's target alone does not prove that the
    // server named customers.
    return fromWireValue<PlatformNotificationTarget>(*value).value_or(PlatformNotificationTarget::customer);
}

QString PlatformNotificationTargetX::wire(PlatformNotificationTarget value) { return wireValue(value); }

QString PlatformNotificationTargetX::labelEn(PlatformNotificationTarget value) {
    switch (value) {
    case PlatformNotificationTarget::customer: return QStringLiteral("Customers");
    case PlatformNotificationTarget::seller: return QStringLiteral("Sellers");
    case PlatformNotificationTarget::both: return QStringLiteral("Both");
    }
    // Matches the fallback of fromApi, as the closing returns of the other switches do.
    return QStringLiteral("Customers");
}

PlatformNotificationStatus PlatformNotificationStatusX::fromApi(const std::optional<QString> &value) {
    if (!value) return PlatformNotificationStatus::draft;
    // "draft" is not a wire value of its own: every other text reads as draft anyway.
    return fromWireValue<PlatformNotificationStatus>(*value).value_or(PlatformNotificationStatus::draft);
}

QString PlatformNotificationStatusX::label(PlatformNotificationStatus value) {
    // The words are for display only. "Canceled" with a capital is not the wire value "canceled"
    // and would read back as draft.
    switch (value) {
    case PlatformNotificationStatus::draft: return QStringLiteral("Draft");
    case PlatformNotificationStatus::scheduled: return QStringLiteral("Scheduled");
    case PlatformNotificationStatus::sending: return QStringLiteral("Sending");
    case PlatformNotificationStatus::sent: return QStringLiteral("Sent");
    case PlatformNotificationStatus::partial: return QStringLiteral("Partial");
    case PlatformNotificationStatus::failed: return QStringLiteral("Failed");
    case PlatformNotificationStatus::canceled: return QStringLiteral("Canceled");
    }
    return QStringLiteral("Draft");
}

QColor PlatformNotificationStatusX::color(PlatformNotificationStatus value) {
    switch (value) {
    case PlatformNotificationStatus::draft: return QColor::fromRgba(0xFF9E9E9E);
    // Scheduled shares its blue with the order and payment category, and failed shares its red
    // with the system alert one, so a colour alone does not tell a status from a category.
    case PlatformNotificationStatus::scheduled: return QColor::fromRgba(0xFF1E88E5);
    case PlatformNotificationStatus::sending: return QColor::fromRgba(0xFFFB8C00);
    case PlatformNotificationStatus::sent: return QColor::fromRgba(0xFF2E7D32);
    case PlatformNotificationStatus::partial: return QColor::fromRgba(0xFFF9A825);
    case PlatformNotificationStatus::failed: return QColor::fromRgba(0xFFE53935);
    case PlatformNotificationStatus::canceled: return QColor::fromRgba(0xFF757575);
    }
    return QColor::fromRgba(0xFF9E9E9E);
}

QColor tinted(const QColor &color, double opacity) {
    QColor out = color;
    out.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return out;
}

namespace platform_notification_records_text {

// A missing date is written as the word null, and a valid one keeps its milliseconds, so two times
// within the same second can still be told apart.
QString dateText(const std::optional<QDateTime> &value) {
    return value ? value->toString(Qt::ISODateWithMs) : QStringLiteral("null");
}

} // namespace platform_notification_records_text

namespace pnrt = platform_notification_records_text;

QString toString(const LocalizedText &value) {
    return record_text::Fields(QStringLiteral("LocalizedText")).add("en", value.en).add("km", value.km).str();
}

QString toString(const ActionButton &value) {
    return record_text::Fields(QStringLiteral("ActionButton"))
        .add("id", value.id)
        .add("text", value.text)
        .add("deepLink", value.deepLink)
        .add("icon", value.icon)
        .str();
}

// The providerMessageId is left out of the text, though == compares it.
QString toString(const DeliveryResult &value) {
    return record_text::Fields(QStringLiteral("DeliveryResult"))
        .add("appType", value.appType)
        .add("recipients", value.recipients)
        .add("failed", value.failed)
        .add("success", value.success)
        .add("error", value.error)
        .str();
}

QString toString(const PlatformNotification &value) {
    return record_text::Fields(QStringLiteral("PlatformNotification"))
        .add("id", value.id)
        .add("category", value.category)
        .add("title", value.title)
        .add("targetType", value.targetType)
        .add("isTest", value.isTest)
        .add("scheduleAt", pnrt::dateText(value.scheduleAt))
        .add("status", value.status)
        .add("estimatedAudience", value.estimatedAudience)
        .add("results", value.results)
        .add("totalRecipients", value.totalRecipients)
        .add("totalFailed", value.totalFailed)
        .add("sentAt", pnrt::dateText(value.sentAt))
        .add("error", value.error)
        .str();
}

// Leaves out code, imageUrl, deepLink and createdAt; the image shown is the stored key, not an
// address.
QString toString(const NotificationTemplate &value) {
    return record_text::Fields(QStringLiteral("NotificationTemplate"))
        .add("id", value.id)
        .add("name", value.name)
        .add("category", value.category)
        .add("title", value.title)
        .add("message", value.message)
        .add("image", value.image)
        .add("actionButtons", value.actionButtons)
        .add("isActive", value.isActive)
        .str();
}

// No estimate prints as three zeros, the same as an audience that really is empty.
QString toString(const AudienceEstimate &value) {
    return record_text::Fields(QStringLiteral("AudienceEstimate"))
        .add("total", value.total)
        .add("customers", value.customers)
        .add("sellers", value.sellers)
        .str();
}

} // namespace platform_notification
