#pragma once

#include "core/utils/json.h"
#include "feature/coin/domain/coin_admin_records.h"
#include "feature/coin/domain/coin_seller_records.h"

// The coin readers. A missing or null value takes its default; a value of the wrong JSON kind
// (a number sent as text, a list where an object belongs) throws JsonReadError, failing the read.
namespace coin {

CoinConfig coinConfigFromJson(const Json &json);
CoinEconomyStats coinEconomyStatsFromJson(const Json &json);
CoinFraudDashboard coinFraudDashboardFromJson(const Json &json);
TopRiskyUser topRiskyUserFromJson(const Json &json);
CoinRiskEvent coinRiskEventFromJson(const Json &json);
CoinRiskSignal coinRiskSignalFromJson(const Json &json);
CoinCashout coinCashoutFromJson(const Json &json);
CoinSellerActivity coinSellerActivityFromJson(const Json &json);
CoinSellerPolicyView coinSellerPolicyViewFromJson(const Json &json);
CustomerCoinView customerCoinViewFromJson(const Json &json);
CoinTransaction coinTransactionFromJson(const Json &json);
CoinBalance coinBalanceFromJson(const Json &json);
CoinReward coinRewardFromJson(const Json &json);
CoinPromotion coinPromotionFromJson(const Json &json);

} // namespace coin
