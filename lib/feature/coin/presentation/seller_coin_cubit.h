#pragma once

#include "core/state/cubit.h"
#include "core/utils/json_value.h"
#include "feature/coin/presentation/seller_coin_state.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace coin {

class CoinRepository;

// The store's coins: balance, promotions and rewards. Loads and refreshes never fail toward the
// caller (failures go into `error`); writes fail with their call's failure, and reload their list
// only after they succeeded.
class SellerCoinCubit final : public Cubit<SellerCoinState> {
public:
    explicit SellerCoinCubit(std::shared_ptr<CoinRepository> repository);

    QCoro::Task<> loadAll();
    QCoro::Task<> refreshPromotions();
    QCoro::Task<> refreshRewards();

    QCoro::Task<> createPromotion(JsonValue body);
    QCoro::Task<> updatePromotion(QString promotionId, JsonValue body);
    QCoro::Task<> deletePromotion(QString promotionId);
    // Sends {"is_active": the opposite of the promotion's}.
    QCoro::Task<> toggleActive(CoinPromotion promotion);
    // The award's answer map; the rewards are reloaded before it returns.
    QCoro::Task<JsonValue> awardReward(qint64 coins, QString customerId, QString reason);

private:
    std::shared_ptr<CoinRepository> repository_;
};

// The text a coin screen shows for a failure: an AppException's message, else the failure's own text.
QString coinFailureText(const std::exception &e);

} // namespace coin
