#pragma once

#include "feature/platform_notification/domain/platform_notification_records.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QFrame;
class QLabel;
class QVBoxLayout;
class AppNetworkImage;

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

// A broadcast drawn the way a phone shows it. It only displays what it is given; its buttons do
// nothing.
class NotificationPreviewCard final : public QWidget {
    Q_OBJECT
public:
    explicit NotificationPreviewCard(PreviewContent content = {}, QWidget *parent = nullptr);

    void setContent(const PreviewContent &content);
    const PreviewContent &content() const { return content_; }

    QLabel *appNameLabel() const { return appName_; }
    QLabel *titleLabel() const { return title_; }
    QLabel *messageLabel() const { return message_; }
    QLabel *badge() const { return badge_; }
    // The 2:1 picture frame; null without an image URL.
    QWidget *pictureFrame() const { return pictureFrame_; }
    AppNetworkImage *picture() const { return picture_; }
    // The labels of the button row, empty without one.
    QList<QLabel *> buttonLabels() const { return buttons_; }

private:
    void showTexts();
    void rebuildPicture();
    void rebuildButtons();
    void applyCategory();

    PreviewContent content_;
    QFrame *card_ = nullptr;
    QVBoxLayout *column_ = nullptr;
    QLabel *badge_ = nullptr;
    QLabel *appName_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *message_ = nullptr;
    QWidget *pictureFrame_ = nullptr;
    AppNetworkImage *picture_ = nullptr;
    QWidget *buttonRow_ = nullptr;
    QList<QLabel *> buttons_;
};

} // namespace platform_notification
