#pragma once

#include "core/utils/json_value.h"
#include "feature/coin/domain/coin_admin_records.h"
#include "feature/coin/domain/coin_seller_records.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace coin {

// The one gateway of the coin API. Nothing is cached or caught: every failure reaches the caller.
// Bodies given as JsonValue are sent unchanged; map answers (issue, burn, award) come back as the
// answer's JSON object, an empty object when the answer held none.
class CoinRepository {
public:
    virtual ~CoinRepository() = default;

    // Administrators.
    virtual QCoro::Task<CoinConfig> getConfig() = 0;
    virtual QCoro::Task<CoinConfig> updateConfig(JsonValue body) = 0;
    virtual QCoro::Task<CoinEconomyStats> getEconomy() = 0;
    virtual QCoro::Task<JsonValue> issueCoins(QString userId, qint64 coins, QString reason) = 0;
    virtual QCoro::Task<JsonValue> burnCoins(QString userId, qint64 coins, QString reason) = 0;
    virtual QCoro::Task<CoinFraudDashboard> getFraudDashboard() = 0;
    virtual QCoro::Task<QList<CoinRiskEvent>> getRiskEvents(std::optional<QString> band, int limit) = 0;
    // decision: "confirmed_fraud" or "cleared".
    virtual QCoro::Task<> resolveRiskEvent(QString eventId, QString decision, std::optional<QString> note,
                                           bool reverse) = 0;
    virtual QCoro::Task<QList<CoinCashout>> getCashouts(QString status) = 0;
    // action: "approve", "reject" or "paid".
    virtual QCoro::Task<CoinCashout> processCashout(QString cashoutId, QString action) = 0;
    virtual QCoro::Task<CoinSellerPolicyView> getSellerPolicy(QString storeId) = 0;
    virtual QCoro::Task<> setSellerPolicy(QString storeId, JsonValue body) = 0;
    virtual QCoro::Task<CoinSellerActivity> getSellerActivity(QString storeId) = 0;

    // The signed-in seller's store.
    virtual QCoro::Task<CoinBalance> getSellerBalance() = 0;
    virtual QCoro::Task<QList<CoinPromotion>> getPromotions() = 0;
    virtual QCoro::Task<CoinPromotion> createPromotion(JsonValue body) = 0;
    virtual QCoro::Task<CoinPromotion> updatePromotion(QString promotionId, JsonValue body) = 0;
    virtual QCoro::Task<> deletePromotion(QString promotionId) = 0;
    virtual QCoro::Task<QList<CoinReward>> getRewards() = 0;
    virtual QCoro::Task<JsonValue> awardReward(QString customerId, qint64 coins, QString reason) = 0;
    virtual QCoro::Task<CustomerCoinView> viewCustomerCoins(QString customerId) = 0;
};

// A value of a map answer as text ("new_balance", "remaining_today", ...): a string as it is, a
// number or boolean printed; none when the key is missing, null or holds an object or list.
std::optional<QString> coinAnswerText(const JsonValue &answer, const char *key);

} // namespace coin
