#pragma once

#include "core/utils/json_value.h"
#include "feature/notification/domain/notification_enums.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace notification {

// One entry of the seller's inbox as the server keeps it.
struct NotificationItem {
    QString id;
    QString type = QStringLiteral("general");
    QString title;
    QString message;
    std::optional<JsonValue> data;  // an object, or none
    bool read = false;
    std::optional<QDateTime> readAt;
    std::optional<QDateTime> createdAt;

    // The text form of data["screen"]: where a tap on the entry leads.
    std::optional<QString> screen() const;
    // The same entry with another read flag and, when given, another read time.
    NotificationItem copyWith(bool read, std::optional<QDateTime> readAt = std::nullopt) const;
    NotificationCategory category() const { return categoryOf(type); }

    static NotificationCategory categoryOf(const QString &type);

    bool operator==(const NotificationItem &) const = default;
};

} // namespace notification
