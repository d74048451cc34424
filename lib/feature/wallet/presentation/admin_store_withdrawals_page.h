#pragma once

#include "feature/wallet/presentation/wallet_states.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class EasyRefreshController;
class ModalSheet;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace wallet {

class AdminWithdrawalsCubit;

// The platform administrators' withdrawal queue at "/withdrawals": status chips over the list;
// approve shows the payout code at once, mark paid and reject ask for an optional text first.
// The actions are disabled while one runs.
class AdminStoreWithdrawalsPage final : public QWidget {
    Q_OBJECT
public:
    static const QStringList &filterValues();  // "pending", "approved", "paid", "rejected", "" (all)

    explicit AdminStoreWithdrawalsPage(QWidget *parent = nullptr);
    ~AdminStoreWithdrawalsPage() override;

    AdminWithdrawalsCubit *cubit() const { return cubit_.get(); }
    QList<QPushButton *> filterChips() const { return chips_; }

    void approve(const StoreWithdrawal &withdrawal);
    void markPaid(const StoreWithdrawal &withdrawal);
    void reject(const StoreWithdrawal &withdrawal);
    // The text prompt of mark paid and reject: answers the trimmed text, or nothing when cancelled.
    ModalSheet *promptNote(const QString &title, const std::optional<QString> &hint);

private:
    void render(const AdminWithdrawalsState &state);

    std::shared_ptr<AdminWithdrawalsCubit> cubit_;
    QList<QPushButton *> chips_;
    QStackedWidget *body_ = nullptr;
    QWidget *loadingView_ = nullptr;
    QWidget *errorView_ = nullptr;
    QLabel *errorText_ = nullptr;
    QLabel *emptyView_ = nullptr;
    QWidget *listView_ = nullptr;
    QWidget *cards_ = nullptr;
    QVBoxLayout *cardLayout_ = nullptr;
    EasyRefreshController *controller_ = nullptr;
    std::optional<QList<StoreWithdrawal>> shownItems_;
    bool shownSubmitting_ = false;
};

} // namespace wallet
