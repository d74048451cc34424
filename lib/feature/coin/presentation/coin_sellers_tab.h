#pragma once

#include "feature/coin/presentation/admin_coin_tabs.h"

#include <optional>

class QCheckBox;

namespace coin {

class CoinRepository;

// True for a store id the console may put into a path: 24 characters, no "/" and no "..".
bool isCoinStoreId(const QString &id);

// One store's coin activity and policy, looked up by its id; its state lives while it is shown.
class SellersTab final : public AdminCoinTab {
    Q_OBJECT
public:
    SellersTab(std::shared_ptr<CoinRepository> repository, QWidget *parent = nullptr);
    QLineEdit *storeIdField() const { return storeId_; }
    QPushButton *loadButton() const { return load_; }
    bool isLoading() const { return loading_; }
    const std::optional<QString> &loadedStoreId() const { return loadedId_; }
    QLineEdit *dailyField() const { return daily_; }
    QLineEdit *weeklyField() const { return weekly_; }
    QLineEdit *maxPromosField() const { return maxPromos_; }
    QCheckBox *withdrawalSwitch() const { return withdrawal_; }
    QCheckBox *flaggedSwitch() const { return flagged_; }
    QLineEdit *flagReasonField() const { return flagReason_; }
    QPushButton *saveButton() const { return save_; }
    QWidget *activityPanel() const { return panel_; }

private:
    QCoro::Task<> loadStore();
    QCoro::Task<> save();
    void showBody();

    std::shared_ptr<CoinRepository> repository_;
    QLineEdit *storeId_ = nullptr;
    QPushButton *load_ = nullptr;
    bool loading_ = false;
    std::optional<QString> loadedId_;
    std::optional<CoinSellerPolicyView> policy_;
    std::optional<CoinSellerActivity> activity_;
    QWidget *body_ = nullptr;
    QVBoxLayout *bodyLayout_ = nullptr;
    QPointer<QWidget> panel_;
    QLineEdit *daily_ = nullptr;
    QLineEdit *weekly_ = nullptr;
    QLineEdit *maxPromos_ = nullptr;
    QCheckBox *withdrawal_ = nullptr;
    QCheckBox *flagged_ = nullptr;
    QWidget *flagReasonBox_ = nullptr;
    QLineEdit *flagReason_ = nullptr;
    QPushButton *save_ = nullptr;
};

} // namespace coin
