#pragma once

#include "feature/coin/presentation/seller_coin_state.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QStackedWidget;
class QTabBar;

namespace coin {

class SellerCoinBalanceTab;
class SellerCoinCubit;
class SellerCoinPromotionsTab;
class SellerCoinRewardsTab;

// The store's coins under "/coins": balance, promotions and rewards in three tabs. Changing
// promotions and giving rewards show only with ("coin", "manage").
class SellerCoinPage final : public QWidget {
    Q_OBJECT
public:
    explicit SellerCoinPage(QWidget *parent = nullptr);
    ~SellerCoinPage() override;

    std::shared_ptr<SellerCoinCubit> cubit() const { return cubit_; }
    QTabBar *tabBar() const { return tabBar_; }
    // The body shown: 0 progress, 1 error with retry, 2 the tabs.
    int shownBody() const;
    QWidget *errorView() const { return errorView_; }
    SellerCoinBalanceTab *balanceTab() const { return balance_; }
    SellerCoinPromotionsTab *promotionsTab() const { return promotions_; }
    SellerCoinRewardsTab *rewardsTab() const { return rewards_; }

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render(const SellerCoinState &state);
    QCoro::Task<> create();
    QCoro::Task<> edit(CoinPromotion promotion);
    QCoro::Task<> remove(CoinPromotion promotion);
    QCoro::Task<> toggle(CoinPromotion promotion);
    QCoro::Task<> giveReward();
    QCoro::Task<> reload(int tab);

    std::shared_ptr<SellerCoinCubit> cubit_;
    QTabBar *tabBar_;
    QStackedWidget *body_;
    QWidget *errorHolder_;
    QWidget *errorView_ = nullptr;
    QStackedWidget *tabs_;
    SellerCoinBalanceTab *balance_;
    SellerCoinPromotionsTab *promotions_;
    SellerCoinRewardsTab *rewards_;
};

} // namespace coin
