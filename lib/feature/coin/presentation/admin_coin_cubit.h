#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "core/utils/json_value.h"
#include "feature/coin/domain/coin_admin_records.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace coin {

class CoinRepository;

// The console's one state. Every emit redraws the page, so it compares as never equal.
struct AdminCoinState {
    bool loading = false;
    std::optional<QString> error;
    std::optional<CoinEconomyStats> economy;
    std::optional<CoinConfig> config;
    QList<CoinCashout> cashouts;
    // The status the cash-out list shows: "pending", "approved", "paid", "rejected"; empty: every one.
    QString cashoutStatus = QStringLiteral("pending");
    bool cashoutsLoading = false;  // the list of a newly chosen status is on its way
    bool fraudLoading = false;
    std::optional<CoinFraudDashboard> dashboard;
    QList<CoinRiskEvent> riskEvents;
    std::optional<QString> riskBandFilter;  // "review", "block", "normal"; none: every band
    bool operator==(const AdminCoinState &) const { return false; }
};

// The platform coin console: economy, configuration, cash-outs, fraud review, issue and burn.
// Loads never fail toward the caller (their failure lands in `error`); actions rethrow.
class AdminCoinCubit final : public Cubit<AdminCoinState> {
public:
    explicit AdminCoinCubit(std::shared_ptr<CoinRepository> repository, AdminCoinState initial = {});

    QCoro::Task<> loadAll();
    QCoro::Task<> loadFraud(std::optional<QString> band = std::nullopt);
    QCoro::Task<> resolveRiskEvent(QString eventId, QString decision, std::optional<QString> note, bool reverse);
    QCoro::Task<> processCashout(QString cashoutId, QString action);
    // Reloads the cash-outs of `status` (the current one when none is given); the latest asked wins.
    QCoro::Task<> refreshCashouts(std::optional<QString> status = std::nullopt);
    QCoro::Task<> updateConfig(JsonValue body);
    // The server's answer map (an empty object when it sent none).
    QCoro::Task<JsonValue> issueCoins(QString userId, qint64 coins, QString reason);
    QCoro::Task<JsonValue> burnCoins(QString userId, qint64 coins, QString reason);

private:
    QCoro::Task<bool> reloadEconomy();
    QCoro::Task<bool> refreshedCashouts();

    std::shared_ptr<CoinRepository> repository_;
    RequestGeneration cashoutLoads_;
};

// The untranslated text of the failure being handled: its message, never its kind's name.
QString coinFailureText(const std::exception_ptr &failure);

} // namespace coin
