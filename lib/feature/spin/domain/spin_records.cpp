/*
 * Holds the rules of the spin records: which rewards take a coupon, what a new slice or coupon
 * starts with, what a save sends, and how weights become win chances. The toJson methods write
 * only what applies, so a record may hold values that never leave it. Totals and chances share
 * countedWeight, which keeps them consistent with each other.
 */
#include "feature/spin/domain/spin_records.h"

#include "core/utils/date_helpers.h"
#include "core/utils/json.h"

#include <nlohmann/json.hpp>

namespace spin {

const QStringList &spinRewardTypes() {
    static const QStringList types{QStringLiteral("coins"),         QStringLiteral("coupon"),
                                   QStringLiteral("discount"),      QStringLiteral("free_shipping"),
                                   QStringLiteral("mystery"),       QStringLiteral("product"),
                                   QStringLiteral("nothing")};
    return types;
}

bool rewardNeedsCoupon(const QString &type) {
    return type == QLatin1String("coupon") || type == QLatin1String("discount") ||
           type == QLatin1String("free_shipping");
}

SpinCouponConfig SpinCouponConfig::forRewardType(const QString &rewardType) {
    // Free shipping has no amount, so it starts at 0; every other reward type starts at 10
    // percent, and both last 7 days.
    if (rewardType == QLatin1String("free_shipping")) return {QStringLiteral("free_shipping"), 0.0, 7};
    return {QStringLiteral("percent"), 10.0, 7};
}

JsonValue SpinCouponConfig::toJson() const {
    Json out = Json::object();
    out["discount_type"] = json::str(discountType);
    // Sends 0 for free shipping whatever discountValue still holds from an earlier type.
    if (isFreeShipping()) out["discount_value"] = 0;
    else out["discount_value"] = discountValue;
    // A limit of zero or less is treated as no limit and its key is left out; max_discount also
    // needs a percent discount.
    if (minOrderAmount && *minOrderAmount > 0) out["min_order_amount"] = *minOrderAmount;
    if (isPercent() && maxDiscount && *maxDiscount > 0) out["max_discount"] = *maxDiscount;
    out["expiry_days"] = expiryDays;
    if (!categoryIds.isEmpty()) {
        Json ids = Json::array();
        for (const QString &id : categoryIds) ids.push_back(json::str(id));
        out["applicable_categories"] = std::move(ids);
    }
    if (codePrefix && !codePrefix->isEmpty()) out["code_prefix"] = json::str(*codePrefix);
    return out;
}

SpinItemData SpinItemData::empty(int order) {
    SpinItemData item;
    item.value = 10.0;
    // The struct's own default weight is 0, which totalWeight would not count; 10 gives a new
    // slice a chance at once.
    item.weight = 10;
    item.order = order;
    return item;
}

JsonValue SpinItemData::toJson() const {
    Json out = Json::object();
    out["label_en"] = json::str(labelEn);
    out["label_km"] = json::str(labelKm);
    out["type"] = json::str(type);
    out["value"] = value;
    // Coupon data left over from an earlier type stays in the record but is not sent, for instance
    // after a change from "coupon" to "coins".
    if (rewardNeedsCoupon(type)) {
        if (couponConfig) out["coupon_config"] = couponConfig->toJson().get();
        if (couponCode && !couponCode->isEmpty()) out["coupon_code"] = json::str(*couponCode);
    }
    out["weight"] = weight;
    out["color"] = json::str(color);
    out["image"] = json::orNull(image);
    out["is_jackpot"] = isJackpot;
    out["is_enabled"] = isEnabled;
    out["order"] = order;
    return out;
}

namespace spin_records_detail {
Json dateOrNull(const std::optional<QDateTime> &date) {
    // An unset or invalid date becomes an explicit null, so the key is still in the body.
    if (!date || !date->isValid()) return nullptr;
    return json::str(toApiUtcString(*date));
}

// Disabled slices and weights below 1 count as 0, so a negative weight cannot lower the total.
qint64 countedWeight(const SpinItemData &item) { return item.isEnabled && item.weight >= 1 ? item.weight : 0; }
} // namespace spin_records_detail

JsonValue SpinGameDetail::generalJson() const {
    Json out = Json::object();
    out["name"] = json::str(name);
    out["description_en"] = json::str(descriptionEn);
    out["description_km"] = json::str(descriptionKm);
    out["is_enabled"] = isEnabled;
    out["priority"] = priority;
    out["cost_per_spin"] = costPerSpin;
    out["free_spins_per_day"] = freeSpinsPerDay;
    out["max_spins_per_day"] = maxSpinsPerDay;
    out["theme_color"] = json::str(themeColor);
    out["starts_at"] = spin_records_detail::dateOrNull(startsAt);
    out["ends_at"] = spin_records_detail::dateOrNull(endsAt);
    return out;
}

qint64 SpinGameDetail::totalWeight() const {
    // Summed in 64 bits, since two int weights near the maximum would already overflow an int.
    qint64 total = 0;
    for (const auto &item : items) total += spin_records_detail::countedWeight(item);
    return total;
}

double SpinGameDetail::probability(const SpinItemData &item) const {
    const qint64 total = totalWeight();
    // Avoids dividing by zero when no slice counts. With enabled weights 10 and 30 and a disabled
    // 60 the total is 40, so the first slice gets 10/40 = 0.25 and the disabled one 0.
    if (total <= 0) return 0.0;
    return double(spin_records_detail::countedWeight(item)) / double(total);
}

} // namespace spin
