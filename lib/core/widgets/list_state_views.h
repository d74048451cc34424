#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class PrimaryElevatedButton;

// The three panels a list shows instead of its rows: failed, empty, loading. Each is centred with
// 24 px around; an animation that cannot be loaded is replaced by a drawn mark (object name
// "fallbackMark").

class ErrorView final : public QWidget {
    Q_OBJECT
public:
    explicit ErrorView(QString message, std::function<void()> onRetry = {}, QWidget *parent = nullptr);
    // The message `wording` gives, asked again after each language change: a failure of our own
    // words then reads in the language now chosen.
    explicit ErrorView(std::function<QString()> wording, std::function<void()> onRetry = {}, QWidget *parent = nullptr);

    QLabel *messageLabel() const { return message_; }
    // Null without a retry action.
    PrimaryElevatedButton *retryButton() const { return retry_; }

private:
    QLabel *message_ = nullptr;
    PrimaryElevatedButton *retry_ = nullptr;
};

class EmptyView final : public QWidget {
    Q_OBJECT
public:
    explicit EmptyView(std::optional<QString> message = std::nullopt, int animationSize = 120,
                       QWidget *parent = nullptr);

    QLabel *messageLabel() const { return message_; }

private:
    QLabel *message_ = nullptr;
};

class LoadingWidget final : public QWidget {
    Q_OBJECT
public:
    explicit LoadingWidget(std::optional<QString> message = std::nullopt, int animationSize = 80,
                           QWidget *parent = nullptr);

    // Null without a message.
    QLabel *messageLabel() const { return message_; }

private:
    QLabel *message_ = nullptr;
};
