/*
 * Holds the sheet's choices and its sending flag, and exposes fields and button so that code can
 * drive it as a user would. Sending works through the shared cubit, which the sheet keeps alive.
 */
#pragma once

// The announcement sheet of the plans dashboard: an audience (all sellers or one tier), a title
// and a message.

#include <QWidget>

#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace subscription {

class AdminSubscriptionDashboardCubit;

class BroadcastSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr int titleMaxLength = 80;
    // Enforced by the sheet's own text handler, unlike the title's limit, which QLineEdit applies
    // itself.
    static constexpr int messageMaxLength = 300;

    explicit BroadcastSheet(std::shared_ptr<AdminSubscriptionDashboardCubit> cubit, QWidget *parent = nullptr);

    QString audience() const { return audience_; }
    void setAudience(const QString &audience);
    bool isSending() const { return sending_; }
    QLineEdit *titleField() const { return title_; }
    QPlainTextEdit *messageField() const { return message_; }
    QPushButton *sendButton() const { return send_; }

    void send();

private:
    void renderButton();

    std::shared_ptr<AdminSubscriptionDashboardCubit> cubit_;
    // Must equal one of the chip values, or no chip appears checked.
    QString audience_ = QStringLiteral("all");
    bool sending_ = false;
    QList<QPushButton *> chips_;
    QLineEdit *title_ = nullptr;
    QPlainTextEdit *message_ = nullptr;
    QPushButton *send_ = nullptr;
};

} // namespace subscription
