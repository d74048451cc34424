#pragma once

#include "core/state/cubit.h"
#include "feature/store/presentation/bakong_accounts_state.h"

#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace auth {
class AuthRepository;
}

namespace store {

class StoreBakongRepository;

// The Bakong accounts card's holder: the list with one server check per account after each load
// (one at a time; a newer load, re-check or close drops older results), the account changes, and
// the password-verified window that changes, deletions and full ids need. The window ends by
// itself: at its end a timer clears it, so ids shown are masked then and not at a later redraw.
class BakongAccountsCubit final : public Cubit<BakongAccountsState> {
public:
    using Clock = std::function<QDateTime()>;

    BakongAccountsCubit(std::shared_ptr<StoreBakongRepository> repository, std::shared_ptr<auth::AuthRepository> authRepository,
                        Clock clock = {});

    // Never fails.
    QCoro::Task<> load();
    QCoro::Task<> createAccount(StoreBakongAccountCreateBody body);
    QCoro::Task<> updateAccount(QString id, StoreBakongAccountUpdateBody body);
    QCoro::Task<> deleteAccount(QString id);
    QCoro::Task<> verifyAccount(QString id);
    QCoro::Task<> verifyPasswordForSensitiveOps(QString password);
    void hideAccountIds();
    void close() override;

    bool canRevealAccountIds() const { return state().canRevealAccountIds(now()); }
    QDateTime now() const { return clock_(); }

private:
    void startAutoVerification();
    QCoro::Task<> verifyAllAccounts(quint64 generation);
    QCoro::Task<> verifyOne(BakongAccountListItem item, quint64 generation);
    void setVerificationState(const QString &id, BakongAccountVerificationStatus status, std::optional<QString> error);
    void requirePasswordVerified() const;
    void armWindowEnd();
    enum class Change { update, remove };
    QCoro::Task<> runChange(Change change, QString id, StoreBakongAccountUpdateBody body);

    std::shared_ptr<StoreBakongRepository> repository_;
    std::shared_ptr<auth::AuthRepository> authRepository_;
    Clock clock_;
    quint64 verificationGeneration_ = 0;
    QTimer windowEnd_;
};

} // namespace store
