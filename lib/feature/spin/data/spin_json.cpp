/*
 * Turns the JSON of spin answers into the domain records. Small helpers look up one key through
 * wire_json::present and either convert the value, fall back to a default or throw; the readers
 * below them fill a record field by field. Readers nest: a game detail reads its slices, and a
 * slice reads its coupon configuration. A throw deep inside, such as a slice whose weight is a
 * string, therefore ends the read of the whole game.
 */
#include "feature/spin/data/spin_json.h"

#include "core/errors/app_exception.h"
#include "core/utils/date_helpers.h"
#include "core/utils/wire_json.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace spin {

namespace spin_json_detail {

// Any value's text: a string as it is, anything else as JSON text (a numeric id gives its digits).
QString textForm(const Json &value) {
    // Strings are taken out directly because dump would keep the JSON quotes around them; 42
    // becomes "42" and true becomes "true".
    if (value.is_string()) return json::qstr(value.get<std::string>());
    return json::qstr(value.dump());
}

QString s(const Json &object, const char *key) {
    const Json *value = wire_json::present(object, key);
    return value ? textForm(*value) : QString();
}

// An empty string falls back just like a missing key, so a blank name is shown as the default one.
QString sOr(const Json &object, const char *key, const QString &fallback) {
    const QString text = s(object, key);
    return text.isEmpty() ? fallback : text;
}

// Unlike sOr, this keeps an empty string as a present value; only a missing or null key gives
// nullopt.
std::optional<QString> optS(const Json &object, const char *key) {
    const Json *value = wire_json::present(object, key);
    if (!value) return std::nullopt;
    return textForm(*value);
}

qint64 i(const Json &object, const char *key) {
    const Json *value = wire_json::present(object, key);
    if (!value) return 0;
    if (value->is_number_integer()) return value->get<qint64>();
    if (value->is_number_unsigned())
        return qint64(std::min<quint64>(value->get<quint64>(), quint64(std::numeric_limits<qint64>::max())));
    if (value->is_number_float()) {
        // Fractions are cut towards zero: 12.9 gives 12 and -3.7 gives -3.
        const double d = std::trunc(value->get<double>());
        if (!std::isfinite(d)) wire_json::wrongKind(key, "a finite number");
        // Casting a double outside the qint64 range is undefined. The limit sits a little below
        // 2^63 (about 9.223e18), so whatever passes both checks fits; 1e19 gives the maximum.
        if (d >= 9.2e18) return std::numeric_limits<qint64>::max();
        if (d <= -9.2e18) return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    wire_json::wrongKind(key, "a number");
}

// Clamps where a plain cast could change the value: 3000000000 becomes 2147483647.
int i32(const Json &object, const char *key) {
    const qint64 v = i(object, key);
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The fallback covers only a missing or null key. A present value of another kind reads false even
// when the fallback is true, so "is_enabled": 1 means disabled.
bool b(const Json &object, const char *key, bool fallback = false) {
    const Json *value = wire_json::present(object, key);
    if (!value) return fallback;
    return value->is_boolean() && value->get<bool>();
}

std::optional<QDateTime> date(const Json &object, const char *key) {
    const Json *value = wire_json::present(object, key);
    if (!value) return std::nullopt;
    return parseApiDateTime(*value);
}

// Entries that are not objects are skipped; a present non-list fails.
template <class Model>
QList<Model> objects(const Json &object, const char *key, Model (*read)(const Json &)) {
    QList<Model> out;
    const Json *value = wire_json::present(object, key);
    if (!value) return out;
    if (!value->is_array()) wire_json::wrongKind(key, "a list");
    // One entry whose reader throws ends the whole list; no partial list is returned.
    for (const auto &entry : *value)
        if (entry.is_object()) out.append(read(entry));
    return out;
}

} // namespace spin_json_detail

namespace sjd = spin_json_detail;

SpinGameSummary spinGameSummaryFromJson(const Json &json) {
    SpinGameSummary g;
    g.id = sjd::s(json, "_id");
    g.name = sjd::sOr(json, "name", kSpinDefaultName);
    g.isEnabled = sjd::b(json, "is_enabled", true);
    g.isActive = sjd::b(json, "is_active");
    g.priority = sjd::i32(json, "priority");
    g.costPerSpin = sjd::i(json, "cost_per_spin");
    // Counts stay 64-bit, while priority above is clamped to int.
    g.itemCount = sjd::i(json, "item_count");
    g.enabledItemCount = sjd::i(json, "enabled_item_count");
    g.totalSpins = sjd::i(json, "total_spins");
    g.winRate = wire_json::decimal(json, "win_rate");
    g.startsAt = sjd::date(json, "starts_at");
    g.endsAt = sjd::date(json, "ends_at");
    g.themeColor = sjd::sOr(json, "theme_color", kSpinDefaultColor);
    return g;
}

SpinGameDetail spinGameDetailFromJson(const Json &json) {
    SpinGameDetail g;
    g.id = sjd::s(json, "_id");
    g.name = sjd::sOr(json, "name", kSpinDefaultName);
    g.descriptionEn = sjd::s(json, "description_en");
    g.descriptionKm = sjd::s(json, "description_km");
    g.isEnabled = sjd::b(json, "is_enabled", true);
    g.isActive = sjd::b(json, "is_active");
    g.priority = sjd::i32(json, "priority");
    g.costPerSpin = sjd::i(json, "cost_per_spin");
    g.freeSpinsPerDay = sjd::i32(json, "free_spins_per_day");
    const int max = sjd::i32(json, "max_spins_per_day");
    // A missing key and an explicit 0 both arrive here as 0 and become 10; other values, negative
    // ones included, are kept.
    g.maxSpinsPerDay = max == 0 ? 10 : max;
    g.themeColor = sjd::sOr(json, "theme_color", kSpinDefaultColor);
    g.startsAt = sjd::date(json, "starts_at");
    g.endsAt = sjd::date(json, "ends_at");
    g.items = sjd::objects(json, "items", &spinItemFromJson);
    return g;
}

SpinItemData spinItemFromJson(const Json &json) {
    SpinItemData item;
    item.id = sjd::optS(json, "_id");
    item.labelEn = sjd::s(json, "label_en");
    item.labelKm = sjd::s(json, "label_km");
    // Only a missing or empty type becomes "coins"; an unknown type is kept as it came.
    item.type = sjd::sOr(json, "type", QStringLiteral("coins"));
    item.value = wire_json::decimal(json, "value");
    item.couponCode = sjd::optS(json, "coupon_code");
    // A configuration that is not an object is ignored, not rejected, and the slice is left
    // without one.
    if (const Json *config = wire_json::present(json, "coupon_config"); config && config->is_object())
        item.couponConfig = spinCouponConfigFromJson(*config);
    item.weight = sjd::i32(json, "weight");
    item.color = sjd::sOr(json, "color", kSpinDefaultColor);
    item.isJackpot = sjd::b(json, "is_jackpot");
    item.isEnabled = sjd::b(json, "is_enabled", true);
    item.order = sjd::i32(json, "order");
    item.image = sjd::optS(json, "image");
    item.imageUrl = sjd::optS(json, "image_url");
    // Applies only when "image_url" is missing or null; `image` itself stays as it was for sending
    // back.
    if (!item.imageUrl) item.imageUrl = item.image;
    return item;
}

SpinCouponConfig spinCouponConfigFromJson(const Json &json) {
    SpinCouponConfig c;
    c.discountType = sjd::sOr(json, "discount_type", QStringLiteral("percent"));
    c.discountValue = wire_json::decimal(json, "discount_value");
    c.minOrderAmount = wire_json::optDecimal(json, "min_order_amount");
    c.maxDiscount = wire_json::optDecimal(json, "max_discount");
    const int days = sjd::i32(json, "expiry_days");
    // Zero days, whether sent or from a missing key, becomes 7.
    c.expiryDays = days == 0 ? 7 : days;
    c.codePrefix = sjd::optS(json, "code_prefix");
    if (const Json *list = wire_json::present(json, "applicable_categories")) {
        if (!list->is_array()) wire_json::wrongKind("applicable_categories", "a list");
        // Entries may be bare ids or category objects: [5, null, {"id": "a", "name": "Shoes"}]
        // gives the ids "5" and "a" and the name "Shoes".
        for (const auto &entry : *list) {
            if (!entry.is_object()) {
                if (!entry.is_null()) c.categoryIds.append(sjd::textForm(entry));
                continue;
            }
            QString id = sjd::s(entry, "_id");
            // "id" is consulted only when "_id" is missing or null.
            if (!wire_json::present(entry, "_id")) id = sjd::s(entry, "id");
            c.categoryIds.append(id);
            const QString name = sjd::s(entry, "name");
            // The name is kept even if the entry had no id, which is one way the two lists come to
            // differ in length.
            if (!name.isEmpty()) c.categoryNames.append(name);
        }
        // Drops the blank ids left by objects that carried neither key.
        c.categoryIds.removeAll(QString());
    }
    return c;
}

SpinRewardSlice spinRewardSliceFromJson(const Json &json) {
    // Filled by position, so this must follow the field order of SpinRewardSlice; count and coins
    // share a type, and swapping them would still compile.
    return {sjd::s(json, "type"), sjd::i(json, "count"), sjd::i(json, "coins")};
}

SpinStats spinStatsFromJson(const Json &json) {
    SpinStats st;
    st.totalSpins = sjd::i(json, "total_spins");
    st.coinsSpent = sjd::i(json, "coins_spent");
    st.coinsAwarded = sjd::i(json, "coins_awarded");
    // Taken from the answer as it is, not worked out from the awarded and spent coins.
    st.netCoins = sjd::i(json, "net_coins");
    st.freeSpins = sjd::i(json, "free_spins");
    st.paidSpins = sjd::i(json, "paid_spins");
    st.spinsToday = sjd::i(json, "spins_today");
    st.spins7d = sjd::i(json, "spins_7d");
    st.rewardDistribution = sjd::objects(json, "reward_distribution", &spinRewardSliceFromJson);
    return st;
}

SpinUploadedImage spinUploadedImageFromJson(const Json &json) {
    SpinUploadedImage out;
    if (!json.is_object()) return out;
    out.key = sjd::s(json, "s3_key");
    // The first present key wins and null counts as absent: {"url": null, "s3_key": "spin/a.png"}
    // gives "spin/a.png" as the url.
    for (const char *key : {"cdn_url", "url", "s3_key"}) {
        if (wire_json::present(json, key)) {
            out.url = sjd::s(json, key);
            break;
        }
    }
    return out;
}

} // namespace spin
