#pragma once

#include <QFrame>
#include <QTime>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class RefreshClock;

namespace store {

// A sample of the bot's new-order message with its Accept and Reject buttons; a tap shows for
// 2 s what the button does in the messenger. It never reaches the server.
class OrderActionsPreviewCard final : public QFrame {
    Q_OBJECT
public:
    explicit OrderActionsPreviewCard(std::shared_ptr<RefreshClock> clock, QWidget *parent = nullptr);
    ~OrderActionsPreviewCard() override;

    const std::optional<QString> &selectedAction() const { return selected_; }
    void onTap(const QString &action);
    QPushButton *acceptButton() const { return accept_; }
    QPushButton *rejectButton() const { return reject_; }
    QPushButton *viewButton() const { return view_; }
    QLabel *banner() const { return banner_; }
    QLabel *timeLabel() const { return time_; }
    // "HH:mm" of the local clock, 24-hour.
    static QString timeNow(const QTime &now = QTime::currentTime());

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    std::shared_ptr<RefreshClock> clock_;
    std::optional<QString> selected_;
    int resetTimer_ = 0;
    QPushButton *accept_ = nullptr;
    QPushButton *reject_ = nullptr;
    QPushButton *view_ = nullptr;
    QLabel *banner_ = nullptr;
    QLabel *time_ = nullptr;
};

} // namespace store
