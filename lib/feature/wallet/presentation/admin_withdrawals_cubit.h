#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/wallet/presentation/wallet_states.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace wallet {

class WalletRepository;

// The administrators' withdrawal queue, filtered by status, and its three moves.
class AdminWithdrawalsCubit final : public Cubit<AdminWithdrawalsState> {
public:
    explicit AdminWithdrawalsCubit(std::shared_ptr<WalletRepository> repository, AdminWithdrawalsState initial = {});

    // Without a status the current filter; never fails.
    QCoro::Task<> load(std::optional<QString> status = std::nullopt);
    // Each move reloads the list with the current filter and passes a failure on. While one
    // runs (`submitting`) the others refuse to start, with a ValidationException.
    QCoro::Task<StoreWithdrawal> approve(QString id);
    QCoro::Task<> markPaid(QString id, std::optional<QString> payoutReference);
    QCoro::Task<> reject(QString id, std::optional<QString> note);

private:
    enum class Move { approve, paid, reject };
    QCoro::Task<StoreWithdrawal> move(Move kind, QString id, std::optional<QString> text);

    std::shared_ptr<WalletRepository> repository_;
    RequestGeneration loads_;
};

} // namespace wallet
