#pragma once

#include "feature/coin/domain/coin_repository.h"

#include <memory>

class ApiClient;
class RequestKeys;

namespace coin {

// The coin calls over the API client. Every request carries "X-Device-Id" with the installation
// id; without one the call fails before anything is sent. Ids in paths are encoded segments, and
// an id that is empty or holds "/" or ".." is refused before anything is sent. Issue, burn, award
// and cash-out moves and new promotions go under request keys, so a retry after a lost answer
// moves the coins or makes the promotion once.
class CoinRepositoryImpl final : public CoinRepository {
public:
    explicit CoinRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<CoinConfig> getConfig() override;
    QCoro::Task<CoinConfig> updateConfig(JsonValue body) override;
    QCoro::Task<CoinEconomyStats> getEconomy() override;
    QCoro::Task<JsonValue> issueCoins(QString userId, qint64 coins, QString reason) override;
    QCoro::Task<JsonValue> burnCoins(QString userId, qint64 coins, QString reason) override;
    QCoro::Task<CoinFraudDashboard> getFraudDashboard() override;
    QCoro::Task<QList<CoinRiskEvent>> getRiskEvents(std::optional<QString> band, int limit) override;
    QCoro::Task<> resolveRiskEvent(QString eventId, QString decision, std::optional<QString> note,
                                   bool reverse) override;
    QCoro::Task<QList<CoinCashout>> getCashouts(QString status) override;
    QCoro::Task<CoinCashout> processCashout(QString cashoutId, QString action) override;
    QCoro::Task<CoinSellerPolicyView> getSellerPolicy(QString storeId) override;
    QCoro::Task<> setSellerPolicy(QString storeId, JsonValue body) override;
    QCoro::Task<CoinSellerActivity> getSellerActivity(QString storeId) override;

    QCoro::Task<CoinBalance> getSellerBalance() override;
    QCoro::Task<QList<CoinPromotion>> getPromotions() override;
    QCoro::Task<CoinPromotion> createPromotion(JsonValue body) override;
    QCoro::Task<CoinPromotion> updatePromotion(QString promotionId, JsonValue body) override;
    QCoro::Task<> deletePromotion(QString promotionId) override;
    QCoro::Task<QList<CoinReward>> getRewards() override;
    QCoro::Task<JsonValue> awardReward(QString customerId, qint64 coins, QString reason) override;
    QCoro::Task<CustomerCoinView> viewCustomerCoins(QString customerId) override;

private:
    // An administrator's issue or burn, or a seller's award, at `path`.
    QCoro::Task<JsonValue> moveCoins(QString path, JsonValue body);

    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<RequestKeys> keys_;
};

} // namespace coin
