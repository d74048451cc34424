#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/wallet/presentation/wallet_states.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace wallet {

class WalletRepository;

// The seller's wallet: balances, the ledger paged 20 at a time, and the store's own requests.
class StoreWalletCubit final : public Cubit<StoreWalletState> {
public:
    explicit StoreWalletCubit(std::shared_ptr<WalletRepository> repository, StoreWalletState initial = {});

    // The wallet, ledger page 1 and the requests side by side; never fails.
    QCoro::Task<> load();
    // The next ledger page, appended to the list it was asked for; never fails.
    QCoro::Task<> loadMore();
    // Returns as soon as the server recorded the request; `submitting` stays set through the
    // reload that follows. A request that got no answer (time-out, lost connection) reloads too,
    // so one the server did record shows before the user sends again; then the failure passes on.
    // `bakongAccountId`: the account the question named, so the server refuses a request whose
    // account has changed since.
    QCoro::Task<StoreWithdrawal> requestWithdrawal(double amount, std::optional<QString> note,
                                                   std::optional<QString> bakongAccountId = std::nullopt);
    // Cancels and reloads; the failure passes on and `error` is left alone.
    QCoro::Task<> cancelWithdrawal(QString id);

private:
    QCoro::Task<> reloadThenSettle();
    // The accounts list's payout account; none inside when the list cannot be read (a role
    // without the settings right): the wallet answer's own naming stands in.
    QCoro::Task<std::optional<std::optional<WalletPayoutAccount>>> listedPayoutAccount();

    std::shared_ptr<WalletRepository> repository_;
    RequestGeneration loads_;    // full loads: the latest answer wins
    quint64 listVersion_ = 0;    // moves whenever a load replaces the ledger
};

} // namespace wallet
