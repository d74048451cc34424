/*
 * Declares the seller's wallet page and its two tabs as views over a StoreWalletCubit. The page
 * and both tabs hold the cubit through a shared_ptr, so it lives until the last of these owners
 * lets go. State reaches the widgets through render, which takes a whole StoreWalletState in all
 * three classes, so a caller hands over a full snapshot and not single changes. The tabs also
 * remember a list in shown_, separate from the state passed in.
 */
#pragma once

#include "feature/wallet/presentation/wallet_states.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

// Pointers to these types are all this header needs, so it does not pull in their headers; code
// that calls through the accessors below must include them itself.
class EasyRefreshController;
class EasyRefresher;
class LazyCardList;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace wallet {

// A shared_ptr member accepts an incomplete type, so the declaration is enough here; whoever
// creates the cubit needs the full class.
class StoreWalletCubit;

// The balance tab: the balance card, the ledger with further pages near its end.
class WalletBalanceTab final : public QWidget {
    Q_OBJECT
public:
    static constexpr int nearEndPx = 200;

    WalletBalanceTab(std::shared_ptr<StoreWalletCubit> cubit, QWidget *parent = nullptr);
    ~WalletBalanceTab() override;
    void render(const StoreWalletState &state);
    LazyCardList *scrollArea() const { return scroll_; }
    EasyRefresher *refresher() const { return refresher_; }

private:
    void checkNearEnd();

    std::shared_ptr<StoreWalletCubit> cubit_;
    EasyRefreshController *controller_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
    LazyCardList *scroll_ = nullptr;
    QLabel *available_ = nullptr;
    QLabel *onHold_ = nullptr;
    QLabel *total_ = nullptr;
    QLabel *holdHint_ = nullptr;
    QLabel *empty_ = nullptr;
    QWidget *moreIndicator_ = nullptr;
    // None until a list is stored, which is different from an empty list: an empty ledger already
    // drawn can be told from one never drawn.
    std::optional<QList<StoreWalletTransaction>> shown_;
};

// The withdraw tab: the available amount, the request form (for "wallet"/"manage") and the
// store's requests with their payout codes and cancel buttons.
class WalletWithdrawTab final : public QWidget {
    Q_OBJECT
public:
    WalletWithdrawTab(std::shared_ptr<StoreWalletCubit> cubit, QWidget *parent = nullptr);
    ~WalletWithdrawTab() override;
    void render(const StoreWalletState &state);

    QLineEdit *amountField() const { return amount_; }
    QLineEdit *noteField() const { return note_; }
    QPushButton *submitButton() const { return submit_; }
    void submit();
    void cancel(const StoreWithdrawal &withdrawal);

private:
    std::shared_ptr<StoreWalletCubit> cubit_;
    EasyRefreshController *controller_ = nullptr;
    QLabel *available_ = nullptr;
    QLineEdit *amount_ = nullptr;
    QLineEdit *note_ = nullptr;
    QLabel *account_ = nullptr;
    QPushButton *submit_ = nullptr;
    QWidget *submitSpinner_ = nullptr;
    QWidget *cards_ = nullptr;
    QVBoxLayout *cardLayout_ = nullptr;
    QLabel *noRequests_ = nullptr;
    // As in the balance tab, none and an empty list are two different states here.
    std::optional<QList<StoreWithdrawal>> shown_;
};

// The seller's wallet at "/wallet": one holder for each visit, loaded at once, closed with the page.
class StoreWalletPage final : public QWidget {
    Q_OBJECT
public:
    explicit StoreWalletPage(QWidget *parent = nullptr);
    ~StoreWalletPage() override;

    // The raw pointer does not extend the cubit's life; copy the shared_ptr where work can outlast
    // the page and its tabs.
    StoreWalletCubit *cubit() const { return cubit_.get(); }
    QTabBar *tabBar() const { return tabs_; }
    WalletBalanceTab *balanceTab() const { return balance_; }
    WalletWithdrawTab *withdrawTab() const { return withdraw_; }

private:
    void render(const StoreWalletState &state);

    std::shared_ptr<StoreWalletCubit> cubit_;
    QTabBar *tabs_ = nullptr;
    QStackedWidget *body_ = nullptr;
    QStackedWidget *tabViews_ = nullptr;
    QWidget *loadingView_ = nullptr;
    QWidget *errorView_ = nullptr;
    QLabel *errorText_ = nullptr;
    QWidget *blankView_ = nullptr;
    WalletBalanceTab *balance_ = nullptr;
    WalletWithdrawTab *withdraw_ = nullptr;
};

} // namespace wallet
