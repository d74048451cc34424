/*
 * Turns promotion types into wire texts, body keys and label keys, and reads seller policies and
 * answer maps out of raw JSON. Policy lookups go through found, which treats a missing key and a
 * null alike; limits and the withdrawal flag also pass through effective, which puts the store's
 * own policy before the defaults. A limit or flag of the wrong JSON type throws JsonReadError,
 * whereas the text readers print other scalars.
 */
#include "feature/coin/domain/coin_admin_records.h"
#include "feature/coin/domain/coin_repository.h"
#include "feature/coin/domain/coin_seller_records.h"

#include "core/errors/app_exception.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace coin {

QString toString(CoinPromotionType type) {
    switch (type) {
    case CoinPromotionType::fixedCoinPrice: return QStringLiteral("CoinPromotionType.fixedCoinPrice");
    case CoinPromotionType::bonusCoins: return QStringLiteral("CoinPromotionType.bonusCoins");
    case CoinPromotionType::bogoCoins: return QStringLiteral("CoinPromotionType.bogoCoins");
    }
    return {};
}

QString coinPromotionWireValue(CoinPromotionType type) {
    switch (type) {
    case CoinPromotionType::fixedCoinPrice: return QStringLiteral("fixed_coin_price");
    case CoinPromotionType::bonusCoins: return QStringLiteral("bonus_coins");
    case CoinPromotionType::bogoCoins: return QStringLiteral("bogo_coins");
    }
    return {};
}

// A value outside the enum falls back to "coin_price", in line with coinPromotionTypeFromWire,
// which reads an unknown text as a fixed coin price.
const char *coinPromotionAmountKey(CoinPromotionType type) {
    switch (type) {
    case CoinPromotionType::fixedCoinPrice: return "coin_price";
    case CoinPromotionType::bonusCoins: return "bonus_coins";
    case CoinPromotionType::bogoCoins: return "bogo_coins";
    }
    return "coin_price";
}

QString coinPromotionLabelKey(CoinPromotionType type) {
    return QStringLiteral("coin.promotion_type.") + coinPromotionWireValue(type);
}

// Undoes coinPromotionWireValue for the three known texts. An unknown text does not survive a
// round trip: "other" reads as fixedCoinPrice and is written back as "fixed_coin_price".
CoinPromotionType coinPromotionTypeFromWire(const QString &wire) {
    if (wire == QLatin1String("bonus_coins")) return CoinPromotionType::bonusCoins;
    if (wire == QLatin1String("bogo_coins")) return CoinPromotionType::bogoCoins;
    return CoinPromotionType::fixedCoinPrice;
}

// Presence decides, not size: a coinPrice of 0 is returned as 0 even when bonusCoins holds 50.
qint64 CoinPromotion::coinAmount() const {
    if (coinPrice) return *coinPrice;
    if (bonusCoins) return *bonusCoins;
    if (bogoCoins) return *bogoCoins;
    return 0;
}

namespace coin_policy_detail {

// The result points into `object`, so it must not outlive it or a change to it.
const Json *found(const Json &object, const char *key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// The policy's value, else the default's; null when neither holds one.
const Json *effective(const CoinSellerPolicyView &view, const char *key) {
    // A null in the policy does not hide the default: with a policy limit of null and a default of
    // 500, the result is 500.
    if (view.policy)
        if (const Json *value = found(view.policy->get(), key)) return value;
    return found(view.defaults.get(), key);
}

qint64 limit(const CoinSellerPolicyView &view, const char *key) {
    const Json *value = effective(view, key);
    if (!value) return 0;
    if (value->is_number_integer()) return value->get<qint64>();
    // Fractions are cut toward zero, so 12.9 gives 12 and -12.9 gives -12. NaN and infinity fail
    // the test and end in the throw below.
    if (value->is_number_float() && std::isfinite(value->get<double>())) return qint64(std::trunc(value->get<double>()));
    throw JsonReadError(QStringLiteral("\"%1\" must be a number").arg(QLatin1String(key)));
}

// The fallback covers absence alone; a present value such as the string "true" throws.
bool policyFlag(const Json *value, const char *key, bool fallback) {
    if (!value) return fallback;
    if (!value->is_boolean()) throw JsonReadError(QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(key)));
    return value->get<bool>();
}

} // namespace coin_policy_detail

qint64 CoinSellerPolicyView::dailyRewardLimit() const { return coin_policy_detail::limit(*this, "daily_reward_limit"); }
qint64 CoinSellerPolicyView::weeklyRewardLimit() const { return coin_policy_detail::limit(*this, "weekly_reward_limit"); }
qint64 CoinSellerPolicyView::maxActivePromotions() const { return coin_policy_detail::limit(*this, "max_active_promotions"); }

bool CoinSellerPolicyView::withdrawalEnabled() const {
    return coin_policy_detail::policyFlag(coin_policy_detail::effective(*this, "withdrawal_enabled"), "withdrawal_enabled", true);
}

// Reads the store's policy alone: a "flagged" key among the defaults has no effect.
bool CoinSellerPolicyView::flagged() const {
    if (!policy) return false;
    return coin_policy_detail::policyFlag(coin_policy_detail::found(policy->get(), "flagged"), "flagged", false);
}

QString CoinSellerPolicyView::flagReason() const {
    if (!policy) return {};
    const Json *value = coin_policy_detail::found(policy->get(), "flag_reason");
    if (!value) return {};
    return value->is_string() ? QString::fromStdString(value->get<std::string>()) : QString::fromStdString(value->dump());
}

std::optional<QString> coinAnswerText(const JsonValue &answer, const char *key) {
    const Json *value = coin_policy_detail::found(answer.get(), key);
    if (!value || value->is_object() || value->is_array()) return std::nullopt;
    return value->is_string() ? QString::fromStdString(value->get<std::string>()) : QString::fromStdString(value->dump());
}

} // namespace coin
