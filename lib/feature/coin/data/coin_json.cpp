/*
 * Turns the JSON answers of the coin API into the feature's records. The readers fetch fields by
 * key through the helpers in coin_json_detail, which go through at(), so a missing key, a null and
 * a parent that is not an object all give the same default. Numbers, nested objects and lists of
 * the wrong kind throw JsonReadError, while text fields take a value of another kind as its JSON
 * text. Records are filled by position, so the order of the reads must follow the order of the
 * fields in each struct. The readers keep no state between calls.
 */
#include "feature/coin/data/coin_json.h"

#include "core/errors/app_exception.h"
#include "core/utils/date_helpers.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace coin {

namespace coin_json_detail {

// The shared null that at() hands out for a missing key. at() returns a reference, so this value
// has to outlive the call.
const Json kNullJson = nullptr;

// A parent that is not an object counts as having no keys. The returned reference points into the
// parent or at the shared null, so it must not be kept longer than the parent.
const Json &at(const Json &object, const char *key) {
    if (!object.is_object()) return kNullJson;
    const auto it = object.find(key);
    return it == object.end() ? kNullJson : *it;
}

// Marked noreturn so that integerOf() can end in this call without returning a value.
[[noreturn]] void wrongKind(const char *key, const char *expected) {
    throw JsonReadError(QStringLiteral("\"%1\" must be %2").arg(QLatin1String(key), QLatin1String(expected)));
}

// Any value's text: a string as it is, anything else as JSON text ("5", "true").
QString textForm(const Json &value) {
    if (value.is_string()) return json::qstr(value.get<std::string>());
    return json::qstr(value.dump());
}

// Missing and null both become a null QString; optS() keeps that case apart as nullopt. The number
// 5 reads as "5" and does not fail.
QString s(const Json &object, const char *key) {
    const Json &value = at(object, key);
    return value.is_null() ? QString() : textForm(value);
}

std::optional<QString> optS(const Json &object, const char *key) {
    const Json &value = at(object, key);
    if (value.is_null()) return std::nullopt;
    return textForm(value);
}

// Fractions are cut toward zero, so 5.9 reads as 5 and -5.9 as -5. The key serves only the error
// message.
qint64 integerOf(const Json &value, const char *key) {
    if (value.is_null()) return 0;
    if (value.is_number_integer()) return value.get<qint64>();
    if (value.is_number_unsigned()) return qint64(std::min<quint64>(value.get<quint64>(), std::numeric_limits<qint64>::max()));
    if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        if (!std::isfinite(d)) wrongKind(key, "a finite number");
        // Casting a double outside the qint64 range is undefined in C++, so the bounds sit just
        // inside its limit of about 9.223e18. A value of 1e19 becomes the largest qint64.
        if (d >= 9.2e18) return std::numeric_limits<qint64>::max();
        if (d <= -9.2e18) return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    wrongKind(key, "a number");
}

qint64 i(const Json &object, const char *key) { return integerOf(at(object, key), key); }

// Gives nullopt for missing or null, so a caller can tell "not set" from a real 0, which i()
// cannot.
std::optional<qint64> optI(const Json &object, const char *key) {
    const Json &value = at(object, key);
    if (value.is_null()) return std::nullopt;
    return integerOf(value, key);
}

// Integers are accepted too, so 3 reads as 3.0, while the text "3" throws.
double d(const Json &object, const char *key) {
    const Json &value = at(object, key);
    if (value.is_null()) return 0.0;
    if (!value.is_number()) wrongKind(key, "a number");
    return value.get<double>();
}

// Does not throw on a wrong kind: the number 1 and the text "true" both read as false. Only a JSON
// true sets the flag.
bool flag(const Json &object, const char *key) {
    const Json &value = at(object, key);
    return value.is_boolean() && value.get<bool>();
}

std::optional<QDateTime> date(const Json &object, const char *key) {
    const Json &value = at(object, key);
    if (value.is_null()) return std::nullopt;
    // The value is wrapped in a fresh JSON string first, so parseApiDateTime() gets a string
    // whatever kind was sent.
    return parseApiDateTime(Json(json::str(textForm(value))));
}

// object() returns a reference, so its empty result must outlive the call, which a local could
// not.
const Json kEmptyObject = Json::object();

// A nested object: missing or null is empty, another kind fails the read.
const Json &object(const Json &parent, const char *key) {
    const Json &value = at(parent, key);
    if (value.is_null()) return kEmptyObject;
    if (!value.is_object()) wrongKind(key, "an object");
    return value;
}

// Elements that are not objects are dropped, so the result can be shorter than the array. An
// exception from the element reader ends the whole list.
template <class Model>
QList<Model> list(const Json &parent, const char *key, Model (*read)(const Json &)) {
    QList<Model> out;
    const Json &value = at(parent, key);
    if (value.is_null()) return out;
    if (!value.is_array()) wrongKind(key, "a list");
    for (const auto &element : value)
        if (element.is_object()) out.append(read(element));
    return out;
}

} // namespace coin_json_detail

namespace cj = coin_json_detail;

CoinConfig coinConfigFromJson(const Json &json) {
    return {cj::object(json, "economy"), cj::object(json, "fraud"), cj::object(json, "seller")};
}

// The 30-day figures lie two levels down, as in flow_30d.credited.coins. If either level is
// missing, the lookup runs on the empty object and yields 0.
CoinEconomyStats coinEconomyStatsFromJson(const Json &json) {
    const Json &flow = cj::object(json, "flow_30d");
    return {cj::i(json, "in_circulation"),
            cj::d(json, "circulation_usd_liability"),
            cj::i(json, "reserved"),
            cj::i(json, "wallets"),
            cj::i(json, "lifetime_earned"),
            cj::i(json, "lifetime_spent"),
            cj::i(cj::object(flow, "credited"), "coins"),
            cj::i(cj::object(flow, "debited"), "coins")};
}

TopRiskyUser topRiskyUserFromJson(const Json &json) {
    return {cj::s(json, "user_id"), cj::i(json, "events"), cj::i(json, "max_score")};
}

CoinFraudDashboard coinFraudDashboardFromJson(const Json &json) {
    const Json &bands = cj::object(json, "by_band");
    return {cj::i(bands, "normal"),
            cj::i(bands, "review"),
            cj::i(bands, "block"),
            cj::i(json, "open_review_queue"),
            cj::i(json, "blocks_24h"),
            cj::list(json, "top_risky_users", &topRiskyUserFromJson)};
}

CoinRiskSignal coinRiskSignalFromJson(const Json &json) { return {cj::s(json, "code"), cj::i(json, "weight")}; }

CoinRiskEvent coinRiskEventFromJson(const Json &json) {
    return {cj::s(json, "_id"),
            cj::s(json, "user_id"),
            cj::s(json, "action"),
            cj::i(json, "amount"),
            cj::i(json, "score"),
            cj::s(json, "band"),
            cj::s(json, "status"),
            cj::list(json, "signals", &coinRiskSignalFromJson),
            cj::optS(json, "ip_address"),
            cj::optS(json, "device_id"),
            cj::flag(json, "reversed"),
            cj::date(json, "created_at")};
}

CoinCashout coinCashoutFromJson(const Json &json) {
    return {cj::s(json, "_id"),         cj::s(json, "user_id"),        cj::i(json, "coins"),
            cj::i(json, "fee_coins"),   cj::i(json, "net_coins"),      cj::d(json, "cash_amount"),
            cj::s(json, "method"),      cj::s(json, "status"),         cj::optS(json, "bakong_account"),
            cj::date(json, "created_at")};
}

CoinSellerActivity coinSellerActivityFromJson(const Json &json) {
    const Json &today = cj::object(json, "rewards_today");
    const Json &week = cj::object(json, "rewards_week");
    QList<QPair<QString, qint64>> byStatus;
    // An object keyed by status, not a list: {"paid": {"count": 3}, "rejected": null} gives the
    // pairs paid 3 and rejected 0.
    const Json &cashouts = cj::object(json, "cashouts_by_status");
    for (auto it = cashouts.begin(); it != cashouts.end(); ++it) {
        const Json &entry = it.value();
        // Checked here because at() treats a bare number as an object without keys, so "paid": 3
        // would otherwise count as 0.
        if (!entry.is_null() && !entry.is_object()) cj::wrongKind("cashouts_by_status", "objects");
        byStatus.append({json::qstr(it.key()), entry.is_null() ? 0 : cj::i(entry, "count")});
    }
    return {cj::i(today, "coins"),
            cj::i(today, "count"),
            cj::i(week, "coins"),
            cj::i(week, "count"),
            byStatus,
            cj::i(json, "active_promotions"),
            cj::flag(json, "flagged"),
            cj::optS(json, "flag_reason")};
}

CoinSellerPolicyView coinSellerPolicyViewFromJson(const Json &json) {
    CoinSellerPolicyView view{cj::object(json, "defaults"), std::nullopt};
    // A missing or null policy leaves nullopt, which marks a store without its own policy. An
    // empty object still counts as a policy.
    if (!cj::at(json, "policy").is_null()) view.policy = JsonValue(cj::object(json, "policy"));
    return view;
}

CoinTransaction coinTransactionFromJson(const Json &json) {
    return {cj::s(json, "_id"),  cj::s(json, "type"), cj::i(json, "amount"), cj::i(json, "balance_after"),
            cj::s(json, "note"), cj::date(json, "created_at")};
}

CustomerCoinView customerCoinViewFromJson(const Json &json) {
    const Json &customer = cj::object(json, "customer");
    const Json &balance = cj::object(json, "balance");
    return {cj::s(customer, "name"), cj::s(customer, "phone"), cj::i(balance, "coins"), cj::d(balance, "usd"),
            cj::i(balance, "khr"),   cj::list(json, "recent", &coinTransactionFromJson)};
}

CoinBalance coinBalanceFromJson(const Json &json) {
    // A missing, null or zero rate arrives here as 0 and becomes 100 below, so the record never
    // holds a rate of 0.
    const qint64 rate = cj::i(json, "redeem_rate");
    return {cj::i(json, "balance"),
            cj::i(json, "reserved"),
            cj::i(json, "available"),
            cj::s(json, "status"),
            rate == 0 ? 100 : rate,
            cj::d(json, "coin_value_usd"),
            cj::i(json, "lifetime_earned"),
            cj::i(json, "lifetime_spent")};
}

CoinReward coinRewardFromJson(const Json &json) {
    return {cj::s(json, "_id"), cj::s(json, "customer_id"), cj::i(json, "coins"), cj::s(json, "reason"),
            cj::date(json, "created_at")};
}

// Prices, bonuses and limits go through optI() so that an unset one stays apart from 0, while
// stock_used is a plain count that defaults to 0.
CoinPromotion coinPromotionFromJson(const Json &json) {
    const Json &title = cj::object(json, "title");
    return {cj::s(json, "_id"),
            coinPromotionTypeFromWire(cj::s(json, "type")),
            cj::optS(json, "product_id"),
            cj::s(title, "en"),
            cj::s(title, "km"),
            cj::optI(json, "coin_price"),
            cj::optI(json, "bonus_coins"),
            cj::optI(json, "bogo_coins"),
            cj::date(json, "starts_at"),
            cj::date(json, "ends_at"),
            cj::optI(json, "stock_limit"),
            cj::i(json, "stock_used"),
            cj::optI(json, "per_user_limit"),
            cj::flag(json, "is_active")};
}

} // namespace coin
