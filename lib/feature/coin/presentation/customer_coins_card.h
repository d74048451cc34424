#pragma once

#include "feature/coin/domain/coin_seller_records.h"

#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace coin {

class CoinRepository;

// The coins of an order's customer: balance, worth, the latest movements and a reward button.
// Hidden without a customer and when the server refuses the store this customer ("FORBIDDEN").
class CustomerCoinsCard final : public QFrame {
    Q_OBJECT
public:
    CustomerCoinsCard(std::optional<QString> customerId, std::optional<QString> customerName, QWidget *parent = nullptr);

    bool isLoading() const { return loading_; }
    // Hidden for good: no customer, or one the store may not see.
    bool hidesItself() const { return hidden_; }
    const std::optional<CustomerCoinView> &view() const { return view_; }
    QPushButton *rewardButton() const { return reward_; }
    // The shown transaction rows, newest first as the server sent them.
    QList<QWidget *> transactionRows() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> load();
    QCoro::Task<> openReward();
    void render();

    std::optional<QString> customerId_;
    std::optional<QString> customerName_;
    std::shared_ptr<CoinRepository> repository_;
    bool started_ = false;
    bool loading_ = true;
    bool hidden_ = false;
    std::optional<CustomerCoinView> view_;
    QWidget *body_ = nullptr;
    QVBoxLayout *bodyLayout_ = nullptr;
    QPointer<QPushButton> reward_;
};

// The text of a transaction row: its note, else its type with "_" shown as spaces.
QString coinTransactionLabel(const CoinTransaction &transaction);
// "+12" for coins received (0 included), "−12" (U+2212) for coins spent.
QString coinTransactionAmount(qint64 amount);

} // namespace coin
