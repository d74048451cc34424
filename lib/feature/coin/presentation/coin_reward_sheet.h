#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class CustomTextField;
class QPushButton;

namespace coin {

// What the reward sheet gives back.
struct CoinRewardRequest {
    QString customerId;  // 24 characters
    qint64 coins = 0;    // above 0
    QString reason;
    bool operator==(const CoinRewardRequest &) const = default;
};

// The seller's give-reward form: customer id, coins, reason (with three presets). Its checks run
// when the send button is pressed.
class CoinRewardSheet final : public QWidget {
    Q_OBJECT
public:
    explicit CoinRewardSheet(QWidget *parent = nullptr);

    // A dialog at most 480 wide on desktop and tablet, a bottom sheet on mobile; the request
    // when it was sent, none when it was left.
    static QCoro::Task<std::optional<CoinRewardRequest>> show(QWidget *context);

    // The checks; the request when all three fields are valid, else none with the errors shown.
    std::optional<CoinRewardRequest> request();

    CustomTextField *customerField() const { return customer_; }
    CustomTextField *coinsField() const { return coins_; }
    CustomTextField *reasonField() const { return reason_; }
    QList<QPushButton *> presetChips() const { return presets_; }
    QPushButton *sendButton() const { return send_; }

private:
    CustomTextField *customer_;
    CustomTextField *coins_;
    CustomTextField *reason_;
    QList<QPushButton *> presets_;
    QPushButton *send_;
};

} // namespace coin
