#pragma once

#include "feature/coin/presentation/admin_coin_tabs.h"

#include <QFrame>
#include <QSet>
#include <QStringList>

namespace coin {

// One cash-out with the actions its status still allows (none once paid or rejected); they are
// disabled while one of its actions runs.
class CashoutCard final : public QFrame {
    Q_OBJECT
public:
    CashoutCard(const CoinCashout &cashout, bool busy, std::function<void(const CoinCashout &, const QString &)> onAction,
                QWidget *parent = nullptr);
    const CoinCashout &cashout() const { return cashout_; }
    QPushButton *rejectButton() const { return reject_; }
    QPushButton *approveButton() const { return approve_; }
    QPushButton *paidButton() const { return paid_; }
    bool showsQrIcon() const { return qr_; }

private:
    CoinCashout cashout_;
    bool qr_ = false;
    QPushButton *reject_ = nullptr;
    QPushButton *approve_ = nullptr;
    QPushButton *paid_ = nullptr;
};

class CashoutsTab final : public AdminCoinTab {
    Q_OBJECT
public:
    CashoutsTab(std::shared_ptr<AdminCoinCubit> cubit, QWidget *parent = nullptr);
    void render(const AdminCoinState &state) override;
    QList<CashoutCard *> cards() const;
    RatioGrid *grid() const { return grid_; }
    // The status chips in the order of statusValues(); the empty value lists every status.
    static const QStringList &statusValues();
    QList<QPushButton *> statusChips() const;

private:
    QCoro::Task<> process(CoinCashout cashout, QString action);

    QSet<QString> busy_;  // cash-outs with an action on its way
    AdminCoinState last_;
    QPointer<RatioGrid> grid_;
};

} // namespace coin
