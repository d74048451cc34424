#pragma once

#include "feature/platform_notification/domain/platform_notification_records.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CustomTextField;
class PrimaryElevatedButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace platform_notification {

class NotificationPreviewCard;
class TemplateCubit;

// Creates a notification template, or edits one, over the opener's template holder: both
// languages with a live preview, an image, a deep link, up to two buttons and the active flag.
class TemplateEditorPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxButtons = 2;

    TemplateEditorPage(std::shared_ptr<TemplateCubit> cubit, std::optional<NotificationTemplate> editing,
                       QWidget *parent = nullptr);

    bool isEdit() const { return editing_.has_value(); }

    // The form as it would be saved.
    TemplatePayload buildPayload() const;
    // Validates, then creates or updates; closes the page when the save went through.
    QCoro::Task<> save();
    // Picks an image, re-encodes it and uploads it.
    QCoro::Task<> pickImage();

    CustomTextField *nameField() const { return name_; }
    CustomTextField *titleKmField() const { return titleKm_; }
    CustomTextField *titleEnField() const { return titleEn_; }
    CustomTextField *messageKmField() const { return msgKm_; }
    CustomTextField *messageEnField() const { return msgEn_; }
    CustomTextField *deepLinkField() const { return deepLink_; }
    QToolButton *linkMenuButton() const { return linkMenu_; }
    QComboBox *categoryBox() const { return category_; }
    QCheckBox *activeSwitch() const { return active_; }
    PrimaryElevatedButton *saveButton() const { return saveButton_; }
    QPushButton *addButtonButton() const { return addButton_; }
    QPushButton *khmerToggle() const { return khmer_; }
    QPushButton *englishToggle() const { return english_; }
    NotificationPreviewCard *preview() const { return preview_; }
    // The image area: "uploading", "image" or "empty".
    QString imageAreaMode() const { return imageMode_; }
    QWidget *imageArea() const { return imageArea_; }
    const QList<ActionButton> &buttons() const { return buttons_; }
    // The fields of button card `index`: Khmer text, English text, deep link; and its delete icon.
    CustomTextField *buttonField(int index, int which) const;
    QToolButton *buttonDelete(int index) const;
    std::optional<QString> imageKey() const { return imageKey_; }

private:
    QWidget *section(const QString &heading, QVBoxLayout *column);
    void addActionButton();
    void removeActionButton(int index);
    void rebuildButtonCards();
    void rebuildImageArea();
    void refreshPreview();
    void render();

    std::shared_ptr<TemplateCubit> cubit_;
    std::optional<NotificationTemplate> editing_;
    PlatformNotificationCategory categoryValue_ = PlatformNotificationCategory::promotional;
    std::optional<QString> imageKey_;
    std::optional<QString> imageUrl_;
    bool uploading_ = false;
    bool previewKhmer_ = true;
    QList<ActionButton> buttons_;

    NotificationPreviewCard *preview_ = nullptr;
    QPushButton *khmer_ = nullptr;
    QPushButton *english_ = nullptr;
    CustomTextField *name_ = nullptr;
    QComboBox *category_ = nullptr;
    CustomTextField *titleKm_ = nullptr;
    CustomTextField *titleEn_ = nullptr;
    CustomTextField *msgKm_ = nullptr;
    CustomTextField *msgEn_ = nullptr;
    QWidget *imageArea_ = nullptr;
    QVBoxLayout *imageColumn_ = nullptr;
    QString imageMode_;
    CustomTextField *deepLink_ = nullptr;
    QToolButton *linkMenu_ = nullptr;
    QVBoxLayout *buttonCards_ = nullptr;
    QList<QWidget *> cardWidgets_;
    QPushButton *addButton_ = nullptr;
    QCheckBox *active_ = nullptr;
    PrimaryElevatedButton *saveButton_ = nullptr;
};

} // namespace platform_notification
