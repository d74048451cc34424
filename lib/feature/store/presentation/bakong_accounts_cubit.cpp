/*
 * Keeps the account list, the per-account checks and the password window in one state that the
 * card redraws from. An operation emits a busy status, awaits the repository and then emits
 * `loaded`, with an error text if it failed; create, update and delete end with a fresh load().
 * Two things are shared between running coroutines. verificationGeneration_ tells a check whether
 * its result is still wanted, and sensitiveVerifiedUntil, paired with the windowEnd_ timer,
 * decides whether a change may start.
 */
#include "feature/store/presentation/bakong_accounts_cubit.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/state/detached.h"
#include "feature/auth/data/auth_requests.h"
#include "feature/auth/domain/auth_repository.h"
#include "feature/store/domain/repositories/store_bakong_repository.h"

#include <algorithm>
#include <exception>

namespace store {

namespace bakong_accounts_cubit_detail {

// The pointer leads into the list passed in and dies when that list is replaced, so callers use it
// or copy the item before the next emit. An unknown id gives nullptr.
const BakongAccountListItem *itemWithId(const QList<BakongAccountListItem> &items, const QString &id) {
    const auto it = std::find_if(items.begin(), items.end(), [&id](const auto &item) { return item.account.id == id; });
    return it == items.end() ? nullptr : &*it;
}

} // namespace bakong_accounts_cubit_detail

BakongAccountsCubit::BakongAccountsCubit(std::shared_ptr<StoreBakongRepository> repository,
                                         std::shared_ptr<auth::AuthRepository> authRepository, Clock clock)
    : Cubit(BakongAccountsState{}),
      repository_(std::move(repository)),
      authRepository_(std::move(authRepository)),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); })) {
    windowEnd_.setSingleShot(true);
    // The timer may fire before the window is over, because armWindowEnd() caps the wait at a day.
    // The clock is therefore asked again, and the timer restarts if the end has not passed.
    QObject::connect(&windowEnd_, &QTimer::timeout, this, [this] {
        const auto until = state().sensitiveVerifiedUntil;
        if (!until) return;
        if (now() > *until)
            emit(with(state(), [](auto &s) { s.sensitiveVerifiedUntil.reset(); }));
        else
            armWindowEnd();
    });
}

// The wait is kept between 1 ms and one day, which also fits the timer's int. An end 5 minutes
// away gives 300001 ms, one 30 hours away gives 86400000 ms and a second round, and one already
// past gives 1 ms.
void BakongAccountsCubit::armWindowEnd() {
    const auto until = state().sensitiveVerifiedUntil;
    if (!until || isClosed()) return;
    // One millisecond past the end: the end instant itself still allows a change.
    windowEnd_.start(int(std::clamp<qint64>(now().msecsTo(*until) + 1, 1, 24LL * 3600 * 1000)));
}

QCoro::Task<> BakongAccountsCubit::load() {
    auto self = keepAlive();
    emit(with(state(), [](auto &s) {
        s.status = BakongAccountsStatus::loading;
        s.errorMessage.reset();
    }));
    std::exception_ptr failure;
    try {
        auto listing = repository_->listAccounts();
        const auto accounts = co_await std::move(listing);
        QList<BakongAccountListItem> items;
        // Each row starts again at `verifying`, so a verdict from before the reload is not carried
        // over.
        for (const auto &account : accounts) items.append({account, BakongAccountVerificationStatus::verifying, std::nullopt});
        // The generation moves on with the new list, so no result of an older pass lands in it.
        ++verificationGeneration_;
        emit(with(state(), [&items](auto &s) {
            s.status = BakongAccountsStatus::loaded;
            s.accounts = std::move(items);
        }));
        if (!isClosed()) startAutoVerification();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The accounts are left alone here: a failed reload keeps the earlier rows and adds the error
    // text.
    emit(with(state(), [&failure](auto &s) {
        s.status = BakongAccountsStatus::loaded;
        s.errorMessage = errorMessage(failure);
    }));
}

void BakongAccountsCubit::startAutoVerification() {
    // The number rises a second time after load() raised it: with 4 before the load, the new list
    // comes with 5 and this pass runs as 6, so a pass still holding 4 stops at its next
    // comparison. The pass is detached, so load() ends without waiting for the checks.
    const quint64 generation = ++verificationGeneration_;
    detached(verifyAllAccounts(generation), "[BakongAccountsCubit]");
}

QCoro::Task<> BakongAccountsCubit::verifyAllAccounts(quint64 generation) {
    auto self = keepAlive();
    QStringList ids;
    // Only the ids are noted, since the list can be replaced during an await. Each turn looks its
    // row up again and skips an id that is gone.
    for (const auto &item : state().accounts) ids << item.account.id;
    for (const auto &id : ids) {
        if (generation != verificationGeneration_) co_return;
        const auto *item = bakong_accounts_cubit_detail::itemWithId(state().accounts, id);
        if (!item) continue;
        auto checking = verifyOne(*item, generation);
        co_await std::move(checking);
    }
}

// The item is taken by value because the first setVerificationState() emits a new state, and a
// reference into the old list would not outlive that.
QCoro::Task<> BakongAccountsCubit::verifyOne(BakongAccountListItem item, quint64 generation) {
    auto self = keepAlive();
    if (generation != verificationGeneration_) co_return;
    const QString id = item.account.id;
    setVerificationState(id, BakongAccountVerificationStatus::verifying, std::nullopt);
    const auto &a = item.account;
    std::optional<QString> failure;
    try {
        auto checking = repository_->verifyAccount({a.accountId, a.phoneNumber, a.fullName, a.email, a.currency});
        co_await std::move(checking);
    } catch (...) {
        // A failed check becomes the row's own error text and is not thrown, so
        // verifyAllAccounts() goes on to the next account.
        failure = errorMessage(std::current_exception());
    }
    // Compared again after the await: a result that arrives once the generation has moved on must
    // not overwrite what a newer check wrote.
    if (generation != verificationGeneration_ || isClosed()) co_return;
    setVerificationState(id, failure ? BakongAccountVerificationStatus::failed : BakongAccountVerificationStatus::verified, failure);
}

void BakongAccountsCubit::setVerificationState(const QString &id, BakongAccountVerificationStatus status,
                                               std::optional<QString> error) {
    const auto *found = bakong_accounts_cubit_detail::itemWithId(state().accounts, id);
    // Nothing is emitted when the row is gone or already reads the same, which spares listeners an
    // empty redraw.
    if (!found || (found->verificationStatus == status && found->verificationError == error)) return;
    emit(with(state(), [&](auto &s) {
        for (auto &item : s.accounts)
            if (item.account.id == id) {
                item.verificationStatus = status;
                item.verificationError = error;
            }
    }));
}

QCoro::Task<> BakongAccountsCubit::verifyAccount(QString id) {
    auto self = keepAlive();
    const auto *found = bakong_accounts_cubit_detail::itemWithId(state().accounts, id);
    if (!found) co_return;
    // Taking a new generation ends a pass over the whole list that is still running, so two checks
    // do not write to the same row.
    const quint64 generation = ++verificationGeneration_;
    auto checking = verifyOne(*found, generation);
    co_await std::move(checking);
}

QCoro::Task<> BakongAccountsCubit::createAccount(StoreBakongAccountCreateBody body) {
    auto self = keepAlive();
    emit(with(state(), [](auto &s) {
        s.status = BakongAccountsStatus::creating;
        s.errorMessage.reset();
    }));
    std::exception_ptr failure;
    try {
        auto creating = repository_->createAccount(std::move(body));
        co_await std::move(creating);
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure goes two ways: its text into the state, and the exception itself to the caller.
    // The reload is reached only on success.
    if (failure) {
        emit(with(state(), [&failure](auto &s) {
            s.status = BakongAccountsStatus::loaded;
            s.errorMessage = errorMessage(failure);
        }));
        std::rethrow_exception(failure);
    }
    auto reloading = load();
    co_await std::move(reloading);
}

void BakongAccountsCubit::requirePasswordVerified() const {
    const auto until = state().sensitiveVerifiedUntil;
    // The end instant still counts as open here, while canRevealAccountIds() already says no. With
    // an end at 10:05:00.000 a change may start at exactly that time, and one at 10:05:00.001 is
    // refused.
    if (!until || now() > *until) throw BakongAccountsFailure(QStringLiteral("Password verification required"));
}

QCoro::Task<> BakongAccountsCubit::updateAccount(QString id, StoreBakongAccountUpdateBody body) {
    auto changing = runChange(Change::update, std::move(id), std::move(body));
    co_await std::move(changing);
}

QCoro::Task<> BakongAccountsCubit::deleteAccount(QString id) {
    auto changing = runChange(Change::remove, std::move(id), {});
    co_await std::move(changing);
}

QCoro::Task<> BakongAccountsCubit::runChange(Change change, QString id, StoreBakongAccountUpdateBody body) {
    auto self = keepAlive();
    // Checked before the busy status is emitted, so a refusal leaves the state untouched.
    requirePasswordVerified();
    emit(with(state(), [change](auto &s) {
        s.status = change == Change::update ? BakongAccountsStatus::updating : BakongAccountsStatus::deleting;
        s.errorMessage.reset();
    }));
    std::exception_ptr failure;
    try {
        if (change == Change::update) {
            auto updating = repository_->updateAccount(id, std::move(body));
            co_await std::move(updating);
        } else {
            auto deleting = repository_->deleteAccount(id);
            co_await std::move(deleting);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed change returns before the window is cleared, so the user can try again without
    // typing the password a second time.
    if (failure) {
        emit(with(state(), [&failure](auto &s) {
            s.status = BakongAccountsStatus::loaded;
            s.errorMessage = errorMessage(failure);
        }));
        std::rethrow_exception(failure);
    }
    // Every further change needs a new password check.
    windowEnd_.stop();
    emit(with(state(), [](auto &s) { s.sensitiveVerifiedUntil.reset(); }));
    auto reloading = load();
    co_await std::move(reloading);
}

QCoro::Task<> BakongAccountsCubit::verifyPasswordForSensitiveOps(QString password) {
    auto self = keepAlive();
    // Spaces at the ends neither count nor get sent: " 12345 " has five characters and is refused
    // before any request.
    const QString trimmed = password.trimmed();
    if (trimmed.size() < 6) throw BakongAccountsFailure(QStringLiteral("Password must be at least 6 characters"));
    emit(with(state(), [](auto &s) {
        s.status = BakongAccountsStatus::verifying;
        s.errorMessage.reset();
    }));
    std::exception_ptr failure;
    try {
        auto checking = authRepository_->verifyPasswordForSensitiveOps(auth::VerifyPasswordForSensitiveOpsRequest{trimmed});
        const auto result = co_await std::move(checking);
        // Thrown inside the try block, so a refused password takes the same way out as a failed
        // request.
        if (!result.verified) throw BakongAccountsFailure(QStringLiteral("Password verification failed"));
        // The server masks the identifiers outside the window: fetch them whole now that it is open.
        auto listing = repository_->listAccounts();
        const auto revealed = co_await std::move(listing);
        if (isClosed()) co_return;
        // The open window and the full ids arrive in one emission. Only the account data is
        // swapped, matched by id, so the rows keep their order and check results.
        emit(with(state(), [&result, &revealed](auto &s) {
            s.status = BakongAccountsStatus::loaded;
            s.sensitiveVerifiedUntil = result.expiresAt;
            for (auto &item : s.accounts)
                for (const auto &account : revealed)
                    if (account.id == item.account.id) item.account = account;
        }));
        // Must follow the emit, because armWindowEnd() reads the end from the state.
        armWindowEnd();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The password dialog shows the failure; the card under it stays as it was.
    if (!isClosed()) emit(with(state(), [](auto &s) { s.status = BakongAccountsStatus::loaded; }));
    std::rethrow_exception(failure);
}

void BakongAccountsCubit::hideAccountIds() {
    // Hiding the ids also gives up the right to change accounts: the next update or deletion needs
    // the password again.
    windowEnd_.stop();
    emit(with(state(), [](auto &s) { s.sensitiveVerifiedUntil.reset(); }));
}

void BakongAccountsCubit::close() {
    // Raised first, so a check still waiting for its answer finds a different number and drops the
    // result.
    ++verificationGeneration_;
    windowEnd_.stop();
    Cubit::close();
}

} // namespace store
