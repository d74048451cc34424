/*
 * Holds the currency settings state and moves it between the page and the repository. Loading and
 * saving publish a busy status, wait for the repository, and then publish either the result or an
 * error; edits change only the state until a save. After waiting, each coroutine checks whether
 * the cubit was closed meanwhile and then publishes nothing.
 */
#include "feature/pos/presentation/settings/currency_cubit.h"

#include "core/errors/error_message.h"
#include "feature/pos/domain/currency_repository.h"

#include <QDebug>

#include <exception>

namespace pos {

namespace {

// Turns a caught failure into text for the debug log; the state gets its text from errorMessage
// instead. The pointer must not be null, as rethrowing needs an exception.
QString describe(const std::exception_ptr &failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

} // namespace

CurrencyCubit::CurrencyCubit(std::shared_ptr<CurrencyRepository> repository)
    : Cubit<CurrencyState>(CurrencyState{}), repository_(std::move(repository)) {}

QCoro::Task<> CurrencyCubit::loadSettings() {
    auto self = keepAlive();
    emit(with(state(), [](auto &s) {
        s.status = CurrencyStatus::loading;
        s.errorMessage.reset();
    }));
    // The exception is kept and dealt with after the try block, so that the closed check comes
    // first for success and failure alike.
    std::exception_ptr failure;
    CurrencySettingsEntity settings;
    try {
        auto load = repository_->getSettings();
        settings = co_await std::move(load);
    } catch (...) {
        failure = std::current_exception();
    }
    if (isClosed()) co_return;
    if (failure) {
        qDebug().noquote() << "[CurrencyCubit] loadSettings error: " + describe(failure);
        // Only status and message change, so the settings and the unsaved mark from before survive
        // a failed load.
        emit(with(state(), [&](auto &s) {
            s.status = CurrencyStatus::error;
            s.errorMessage = errorMessage(failure);
        }));
        co_return;
    }
    emit(with(state(), [&](auto &s) {
        s.status = CurrencyStatus::loaded;
        s.settings = settings;
        s.hasUnsavedChanges = false;
    }));
}

// Sets the unsaved mark without comparing, so choosing the value already set counts too.
void CurrencyCubit::updateSettings(CurrencySettingsEntity settings) {
    emit(with(state(), [&](auto &s) {
        s.status = CurrencyStatus::loaded;
        s.settings = std::move(settings);
        s.hasUnsavedChanges = true;
    }));
}

QCoro::Task<> CurrencyCubit::saveSettings() {
    auto self = keepAlive();
    emit(with(state(), [](auto &s) {
        s.status = CurrencyStatus::saving;
        s.errorMessage.reset();
    }));
    // Copied before the first wait, so the comparison, the audit entry and the save all use the
    // same values even if the state changes in between.
    const CurrencySettingsEntity edited = state().settings;
    std::exception_ptr failure;
    try {
        auto read = repository_->getSettings();
        const CurrencySettingsEntity stored = co_await std::move(read);
        // Any difference counts, a rate that is not a number included.
        if (edited.usdToKhrRate != stored.usdToKhrRate) {
            // Runs before the save, so if recording throws, the settings are not written. A stored
            // 4100 edited to 4050 passes 4050 first, then 4100.
            auto record = repository_->recordRateChange(kChangedBy, SupportedCurrency::khr, true,
                                                        edited.usdToKhrRate, stored.usdToKhrRate);
            co_await std::move(record);
        }
        auto save = repository_->saveSettings(edited);
        co_await std::move(save);
    } catch (...) {
        failure = std::current_exception();
    }
    if (isClosed()) co_return;
    if (failure) {
        qDebug().noquote() << "[CurrencyCubit] saveSettings error: " + describe(failure);
        // The unsaved mark stays set, which leaves the save available for another try.
        emit(with(state(), [&](auto &s) {
            s.status = CurrencyStatus::error;
            s.errorMessage = errorMessage(failure);
        }));
        co_return;
    }
    emit(with(state(), [](auto &s) {
        s.status = CurrencyStatus::loaded;
        s.hasUnsavedChanges = false;
    }));
    qDebug().noquote() << "[CurrencyCubit] Settings saved by " + kChangedBy;
}

QCoro::Task<> CurrencyCubit::loadAuditLog() {
    auto self = keepAlive();
    std::exception_ptr failure;
    QList<CurrencyAuditLogEntry> entries;
    try {
        auto load = repository_->getAuditLog();
        entries = co_await std::move(load);
    } catch (...) {
        failure = std::current_exception();
    }
    if (isClosed()) co_return;
    if (failure) {
        qDebug().noquote() << "[CurrencyCubit] loadAuditLog error: " + describe(failure);
        co_return;
    }
    qDebug().noquote() << QStringLiteral("[CurrencyCubit] Loaded %1 audit entries").arg(entries.size());
    // The entries are moved away here, so their number has to be logged before.
    emit(with(state(), [&](auto &s) { s.auditLog = std::move(entries); }));
}

} // namespace pos
