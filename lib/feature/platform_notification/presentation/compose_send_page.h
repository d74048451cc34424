#pragma once

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class PrimaryElevatedButton;

namespace platform_notification {

class SendCubit;
class TemplateCubit;
class NotificationPreviewCard;
struct AudienceFilters;
struct BroadcastDraft;
struct NotificationTemplate;
struct SendNotificationRequest;
struct SendState;
struct TemplateState;

namespace compose_send_widgets {
class ChoiceRow;
class ChipGroup;
} // namespace compose_send_widgets

// The administrator's form for one broadcast: content inline or from a template, the audience
// with its estimate, and the delivery (now, scheduled, or a test to listed user ids).
// Emits sent() and leaves its navigator once a broadcast is sent or scheduled.
class ComposeSendPage final : public QWidget {
    Q_OBJECT
public:
    // Holders over the locator's repository; an error panel when it is not registered.
    explicit ComposeSendPage(QWidget *parent = nullptr);
    // Over the given holders, which the page closes when it goes. The template holder is loaded
    // at once.
    ComposeSendPage(std::shared_ptr<SendCubit> send, std::shared_ptr<TemplateCubit> templates,
                    QWidget *parent = nullptr);
    ~ComposeSendPage() override;

    std::shared_ptr<SendCubit> sendCubit() const { return send_; }
    std::shared_ptr<TemplateCubit> templateCubit() const { return templates_; }

    // The form's values as they stand.
    BroadcastDraft draft() const;
    // The request of the form as it stands, for the estimate and the send.
    SendNotificationRequest request() const;
    AudienceFilters filters() const;
    // The ids typed in test mode: split at ",", trimmed, empty pieces dropped, order and repeats kept.
    QStringList parseUserIds() const;
    QString previewTitle() const;
    QString previewMsg() const;
    // The send-time check.
    bool validate() const;
    // Restarts the 400 ms estimate debounce.
    void refreshEstimate();
    // The send button's action: check, confirm, send.
    void confirmAndSend();
    void pickImage();
    void pickSchedule();

    // Controls, for tests.
    QComboBox *templatePicker() const { return templatePicker_; }
    QComboBox *categoryPicker() const { return category_; }
    QLineEdit *titleKmField() const { return titleKm_; }
    QLineEdit *titleEnField() const { return titleEn_; }
    QPlainTextEdit *messageKmField() const { return messageKm_; }
    QPlainTextEdit *messageEnField() const { return messageEn_; }
    QLineEdit *deepLinkField() const { return deepLink_; }
    QToolButton *linkMenuButton() const { return linkMenu_; }
    QPushButton *imageButton() const { return imageButton_; }
    QWidget *contentBlock() const { return contentBlock_; }
    compose_send_widgets::ChoiceRow *targetSelector() const { return target_; }
    QLabel *estimateLine() const { return estimateLine_; }
    QToolButton *filtersToggle() const { return filtersToggle_; }
    compose_send_widgets::ChipGroup *provinceChips() const { return provinces_; }
    compose_send_widgets::ChipGroup *tierChips() const { return tiers_; }
    compose_send_widgets::ChipGroup *storeStatusChips() const { return storeStatuses_; }
    compose_send_widgets::ChipGroup *orderedChips() const { return ordered_; }
    QLineEdit *minSpentField() const { return minSpent_; }
    QLabel *minSpentMessage() const { return minSpentMessage_; }
    compose_send_widgets::ChoiceRow *scheduleRow() const { return scheduleChoice_; }
    QPushButton *scheduleTimeButton() const { return scheduleTime_; }
    QPushButton *testModeSwitch() const { return testMode_; }
    QPlainTextEdit *userIdsField() const { return userIds_; }
    PrimaryElevatedButton *sendButton() const { return sendButton_; }
    NotificationPreviewCard *previewCard() const { return preview_; }
    QScrollArea *scrollArea() const { return scroll_; }
    std::optional<QDateTime> scheduleTime() const { return scheduleAt_; }

Q_SIGNALS:
    void sent();

private:
    void build();
    QWidget *buildContent(QWidget *parent);
    QWidget *buildAudience(QWidget *parent);
    QWidget *buildDelivery(QWidget *parent);
    void renderTemplates(const TemplateState &state);
    void renderSend(const SendState &state);
    void redraw();
    void chooseTemplate(const QString &id);
    void setTarget(const QString &value);
    void setTestMode(bool on);
    void setSchedule(std::optional<QDateTime> at);
    const NotificationTemplate *chosenTemplate() const;
    void closeWithSuccess(const QString &message);
    void markUploading();

    std::shared_ptr<SendCubit> send_;
    std::shared_ptr<TemplateCubit> templates_;

    // Form state the controls do not hold themselves.
    QString templateId_;
    std::optional<QString> imageKey_;
    std::optional<QString> imageUrl_;
    bool uploading_ = false;
    std::optional<QDateTime> scheduleAt_;
    bool testModeOn_ = false;
    bool done_ = false;

    QScrollArea *scroll_ = nullptr;
    NotificationPreviewCard *preview_ = nullptr;
    QComboBox *templatePicker_ = nullptr;
    QWidget *contentBlock_ = nullptr;
    QComboBox *category_ = nullptr;
    QLineEdit *titleKm_ = nullptr;
    QLineEdit *titleEn_ = nullptr;
    QPlainTextEdit *messageKm_ = nullptr;
    QPlainTextEdit *messageEn_ = nullptr;
    QLineEdit *deepLink_ = nullptr;
    QToolButton *linkMenu_ = nullptr;
    QPushButton *imageButton_ = nullptr;
    compose_send_widgets::ChoiceRow *target_ = nullptr;
    QLabel *estimateLine_ = nullptr;
    QToolButton *filtersToggle_ = nullptr;
    QWidget *filtersBody_ = nullptr;
    QWidget *customerFilters_ = nullptr;
    QWidget *sellerFilters_ = nullptr;
    compose_send_widgets::ChipGroup *provinces_ = nullptr;
    compose_send_widgets::ChipGroup *tiers_ = nullptr;
    compose_send_widgets::ChipGroup *storeStatuses_ = nullptr;
    compose_send_widgets::ChipGroup *ordered_ = nullptr;
    QLineEdit *minSpent_ = nullptr;
    QLabel *minSpentMessage_ = nullptr;
    compose_send_widgets::ChoiceRow *scheduleChoice_ = nullptr;
    QPushButton *scheduleTime_ = nullptr;
    QPushButton *testMode_ = nullptr;
    QPlainTextEdit *userIds_ = nullptr;
    PrimaryElevatedButton *sendButton_ = nullptr;
};

} // namespace platform_notification
