/*
 * Converts a coin configuration to and from a JSON object, with the same seven keys in both
 * directions. Reading fills gaps with defaults, while writing puts out every key, defaults
 * included.
 */
#include "feature/product/domain/product_coin_config.h"

#include "core/errors/app_exception.h"

namespace product {

ProductCoinConfig ProductCoinConfig::fromJson(const Json &json) {
    if (!json.is_object()) throw JsonReadError(QStringLiteral("a coin configuration must be an object"));
    ProductCoinConfig config;
    // The fallbacks repeat the struct's own initial values, so change both together. An empty
    // object gives cash on, coins off and an earn rate of 10; a rate sent as 0 stays 0.
    config.cashEnabled = json::optBool(json, "cash_enabled").value_or(true);
    config.coinEnabled = json::optBool(json, "coin_enabled").value_or(false);
    config.cashPrice = json::optNumber(json, "cash_price").value_or(0.0);
    config.coinPrice = json::optNumber(json, "coin_price").value_or(0.0);
    config.earnCoinsOnCash = json::optBool(json, "earn_coins_on_cash").value_or(true);
    config.earnRate = json::optNumber(json, "earn_rate").value_or(10.0);
    config.earnCoinsOnCoin = json::optBool(json, "earn_coins_on_coin").value_or(false);
    return config;
}

Json ProductCoinConfig::toJson() const {
    Json out = Json::object();
    out["cash_enabled"] = cashEnabled;
    out["coin_enabled"] = coinEnabled;
    out["cash_price"] = cashPrice;
    out["coin_price"] = coinPrice;
    out["earn_coins_on_cash"] = earnCoinsOnCash;
    out["earn_rate"] = earnRate;
    out["earn_coins_on_coin"] = earnCoinsOnCoin;
    return out;
}

} // namespace product
