#pragma once

// The broadcast notifications' records: broadcasts with their per-app results, templates and the
// bodies that write them, the send request with its audience filters, the audience estimate and
// the answer of an image upload. Plain values; their JSON lives in data/.

#include "core/enums/shared_enums.h"

#include <QChar>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform_notification {

enum class PlatformNotificationCategory { promotional, systemAlert, orderPayment, loyaltyReward };
enum class PlatformNotificationTarget { customer, seller, both };
// `draft` stands for every status the server sends that is not one of the others.
enum class PlatformNotificationStatus { draft, scheduled, sending, sent, partial, failed, canceled };

} // namespace platform_notification

// Like ORVANE_ENUM_INFO, with the text form naming the enumeration without its namespace
// ("PlatformNotificationStatus.canceled").
#define PLATFORM_NOTIFICATION_ENUM_INFO(Enum, ...)                                                          \
    template <>                                                                                         \
    struct EnumInfo<platform_notification::Enum> {                                                      \
        static constexpr const char *name = #Enum;                                                      \
        static constexpr std::array entries = std::to_array<EnumEntry<platform_notification::Enum>>({__VA_ARGS__}); \
    };                                                                                                  \
    static_assert(enum_info_detail::entriesInOrder<platform_notification::Enum>(), #Enum ": entries must follow the declaration order")

PLATFORM_NOTIFICATION_ENUM_INFO(PlatformNotificationCategory,
                 {platform_notification::PlatformNotificationCategory::promotional, "promotional", "promotional"},
                 {platform_notification::PlatformNotificationCategory::systemAlert, "systemAlert", "system_alert"},
                 {platform_notification::PlatformNotificationCategory::orderPayment, "orderPayment", "order_payment"},
                 {platform_notification::PlatformNotificationCategory::loyaltyReward, "loyaltyReward",
                  "loyalty_reward"});
PLATFORM_NOTIFICATION_ENUM_INFO(PlatformNotificationTarget,
                 {platform_notification::PlatformNotificationTarget::customer, "customer", "customer"},
                 {platform_notification::PlatformNotificationTarget::seller, "seller", "seller"},
                 {platform_notification::PlatformNotificationTarget::both, "both", "both"});
PLATFORM_NOTIFICATION_ENUM_INFO(PlatformNotificationStatus,
                 {platform_notification::PlatformNotificationStatus::draft, "draft", "draft"},
                 {platform_notification::PlatformNotificationStatus::scheduled, "scheduled", "scheduled"},
                 {platform_notification::PlatformNotificationStatus::sending, "sending", "sending"},
                 {platform_notification::PlatformNotificationStatus::sent, "sent", "sent"},
                 {platform_notification::PlatformNotificationStatus::partial, "partial", "partial"},
                 {platform_notification::PlatformNotificationStatus::failed, "failed", "failed"},
                 {platform_notification::PlatformNotificationStatus::canceled, "canceled", "canceled"});

namespace platform_notification {

// Wire values, labels, colours and icons: the only ones the feature's screens show.
struct PlatformNotificationCategoryX {
    // "system_alert", "order_payment", "loyalty_reward"; anything else and none give promotional.
    static PlatformNotificationCategory fromApi(const std::optional<QString> &value);
    static QString wire(PlatformNotificationCategory value);
    static QString label(PlatformNotificationCategory value);  // "Promotional", "System Alert", ...
    static QColor color(PlatformNotificationCategory value);
    static QChar icon(PlatformNotificationCategory value);  // a Material Icons glyph
};

struct PlatformNotificationTargetX {
    // "seller" and "both"; anything else and none give customer.
    static PlatformNotificationTarget fromApi(const std::optional<QString> &value);
    static QString wire(PlatformNotificationTarget value);
    static QString labelEn(PlatformNotificationTarget value);  // "Customers", "Sellers", "Both"
};

struct PlatformNotificationStatusX {
    // Exact comparison with the six wire values; anything else (case, "cancelled") and none give draft.
    static PlatformNotificationStatus fromApi(const std::optional<QString> &value);
    static QString label(PlatformNotificationStatus value);  // "Draft", "Scheduled", ...
    static QColor color(PlatformNotificationStatus value);
    // Only a scheduled broadcast can be cancelled.
    static bool isCancelable(PlatformNotificationStatus value) { return value == PlatformNotificationStatus::scheduled; }
};

// The status badge's background, the category pill's tint: the colour at `opacity` (0..1).
QColor tinted(const QColor &color, double opacity);

struct LocalizedText {
    QString en;
    QString km;

    // The Khmer text when it is not empty, otherwise the English one.
    const QString &primary() const { return km.isEmpty() ? en : km; }
    bool operator==(const LocalizedText &) const = default;
};

struct ActionButton {
    QString id;
    LocalizedText text;
    std::optional<QString> deepLink;
    std::optional<QString> icon;

    bool operator==(const ActionButton &) const = default;
};

// One broadcast's outcome in one of the two apps; only read.
struct DeliveryResult {
    QString appType;  // "seller" names the seller app; anything else is the customer app
    std::optional<QString> providerMessageId;
    int recipients = 0;
    int failed = 0;
    bool success = false;
    std::optional<QString> error;

    bool isSellerApp() const { return appType == QLatin1String("seller"); }
    bool operator==(const DeliveryResult &) const = default;
};

// One broadcast as the server stores it; only read. Dates are local time.
struct PlatformNotification {
    QString id;
    PlatformNotificationCategory category = PlatformNotificationCategory::promotional;
    LocalizedText title;
    LocalizedText message;
    std::optional<QString> imageUrl;
    std::optional<QString> deepLink;
    QList<ActionButton> actionButtons;
    PlatformNotificationTarget targetType = PlatformNotificationTarget::customer;
    std::optional<QString> filtersJson;  // the filters as sent, compact JSON text; no screen shows them
    bool isTest = false;
    std::optional<QDateTime> scheduleAt;
    PlatformNotificationStatus status = PlatformNotificationStatus::draft;
    int estimatedAudience = 0;
    QList<DeliveryResult> results;
    int totalRecipients = 0;  // "stats"
    int totalFailed = 0;      // "stats"
    std::optional<QDateTime> sentAt;
    std::optional<QString> error;
    std::optional<QDateTime> createdAt;

    bool operator==(const PlatformNotification &) const = default;
};

// Stored, reusable content for a broadcast; only read.
struct NotificationTemplate {
    QString id;
    QString name;
    std::optional<QString> code;
    PlatformNotificationCategory category = PlatformNotificationCategory::promotional;
    LocalizedText title;
    LocalizedText message;
    std::optional<QString> image;     // the stored key of the uploaded image
    std::optional<QString> imageUrl;  // where the image is shown
    std::optional<QString> deepLink;
    QList<ActionButton> actionButtons;
    bool isActive = true;
    std::optional<QDateTime> createdAt;

    bool operator==(const NotificationTemplate &) const = default;
};

// The body that creates or updates a template; only written.
struct TemplatePayload {
    QString name;
    PlatformNotificationCategory category = PlatformNotificationCategory::promotional;
    LocalizedText title;
    LocalizedText message;
    std::optional<QString> image;  // the s3 key, never a URL
    std::optional<QString> deepLink;
    QList<ActionButton> actionButtons;
    bool isActive = true;

    bool operator==(const TemplatePayload &) const = default;
};

struct AudienceFilters {
    QStringList provinces;      // English province names
    QStringList loyaltyTiers;   // "bronze", "silver", "gold", "platinum"
    std::optional<double> minTotalSpent;
    std::optional<bool> hasOrdered;
    QStringList storeStatuses;  // "active", "pending", "inactive", "suspended"
    QStringList userIds;        // test sends only

    bool isEmpty() const {
        return provinces.isEmpty() && loyaltyTiers.isEmpty() && !minTotalSpent && !hasOrdered &&
               storeStatuses.isEmpty() && userIds.isEmpty();
    }
    bool operator==(const AudienceFilters &) const = default;
};

// What to send or schedule; also what an estimate is asked for (target and filters only).
struct SendNotificationRequest {
    std::optional<QString> templateId;
    std::optional<PlatformNotificationCategory> category;
    std::optional<LocalizedText> title;
    std::optional<LocalizedText> message;
    std::optional<QString> image;
    std::optional<QString> deepLink;
    PlatformNotificationTarget targetType = PlatformNotificationTarget::customer;
    AudienceFilters filters;
    std::optional<QDateTime> scheduleAt;  // any zone; written as UTC
    bool isTest = false;

    bool operator==(const SendNotificationRequest &) const = default;
};

// (0, 0, 0) stands for no estimate.
struct AudienceEstimate {
    int total = 0;
    int customers = 0;
    int sellers = 0;

    bool operator==(const AudienceEstimate &) const = default;
};

struct UploadedImage {
    QString s3Key;  // never empty
    QString url;    // possibly empty

    bool operator==(const UploadedImage &) const = default;
};

// Text forms for diagnostics: "PlatformNotification(id: ..., ...)".
QString toString(const LocalizedText &value);
QString toString(const ActionButton &value);
QString toString(const DeliveryResult &value);
QString toString(const PlatformNotification &value);
QString toString(const NotificationTemplate &value);
QString toString(const AudienceEstimate &value);

} // namespace platform_notification
