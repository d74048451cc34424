#pragma once

#include "feature/platform_notification/domain/platform_notification_records.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;

namespace platform_notification {

// What the phone shows of one notification.
struct PreviewContent {
    PlatformNotificationCategory category = PlatformNotificationCategory::promotional;
    QString appName;
    QString title;
    QString message;
    std::optional<QString> imageUrl;
    QStringList buttonLabels;

    bool operator==(const PreviewContent &) const = default;
};

// A broadcast drawn the way a phone shows it, plainly: app name, title, message and the first
// two button labels.
class NotificationPreviewCard final : public QWidget {
    Q_OBJECT
public:
    explicit NotificationPreviewCard(PreviewContent content = {}, QWidget *parent = nullptr);

    void setContent(const PreviewContent &content);
    const PreviewContent &content() const { return content_; }

    QLabel *titleLabel() const { return title_; }
    QLabel *messageLabel() const { return message_; }

private:
    PreviewContent content_;
    QLabel *appName_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *message_ = nullptr;
    QLabel *buttons_ = nullptr;
};

} // namespace platform_notification
