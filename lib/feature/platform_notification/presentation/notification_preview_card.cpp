#include "feature/platform_notification/presentation/notification_preview_card.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace platform_notification {

NotificationPreviewCard::NotificationPreviewCard(PreviewContent content, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NotificationPreviewCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("previewFrame"));
    card->setStyleSheet(QStringLiteral("#previewFrame { background: white; border-radius: 18px;"
                                       " border: 1px solid rgba(0, 0, 0, 0.12); }"));
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(3);
    appName_ = new QLabel(card);
    title_ = new QLabel(card);
    title_->setWordWrap(true);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    message_ = new QLabel(card);
    message_->setWordWrap(true);
    buttons_ = new QLabel(card);
    for (auto *label : {appName_, title_, message_, buttons_}) column->addWidget(label);
    setContent(content);
}

void NotificationPreviewCard::setContent(const PreviewContent &content) {
    content_ = content;
    appName_->setText(content.appName.toUpper() + QStringLiteral("  ·  now"));
    title_->setText(content.title.isEmpty() ? QStringLiteral("Notification title") : content.title);
    message_->setText(content.message.isEmpty() ? QStringLiteral("Notification message preview…") : content.message);
    const QStringList shown = content.buttonLabels.mid(0, 2);
    buttons_->setText(shown.join(QStringLiteral("   |   ")));
    buttons_->setVisible(!shown.isEmpty());
    const QColor accent = PlatformNotificationCategoryX::color(content.category);
    buttons_->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(accent.name()));
}

} // namespace platform_notification

#include "moc_notification_preview_card.cpp"
