#include "feature/product/data/product_json.h"

#include "core/errors/app_exception.h"
#include "feature/product/data/product_json_readers.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace product {

namespace {

constexpr wire::Field<ProductCoinConfig> kCoinConfigFields[] = {
    wire::orDefault<&ProductCoinConfig::cashEnabled>("cash_enabled", "cashEnabled"),
    wire::orDefault<&ProductCoinConfig::coinEnabled>("coin_enabled", "coinEnabled"),
    wire::orDefault<&ProductCoinConfig::cashPrice>("cash_price", "cashPrice"),
    wire::orDefault<&ProductCoinConfig::coinPrice>("coin_price", "coinPrice"),
    wire::orDefault<&ProductCoinConfig::earnCoinsOnCash>("earn_coins_on_cash", "earnCoinsOnCash"),
    wire::orDefault<&ProductCoinConfig::earnRate>("earn_rate", "earnRate"),
    wire::orDefault<&ProductCoinConfig::earnCoinsOnCoin>("earn_coins_on_coin", "earnCoinsOnCoin"),
};

} // namespace

ProductCoinConfig productCoinConfigFromJson(const Json &json) {
    if (!json.is_object()) throw JsonReadError(QStringLiteral("a coin configuration must be an object"));
    ProductCoinConfig config;
    wire::readFields<ProductCoinConfig>(json, kCoinConfigFields, config);
    return config;
}

Json toJson(const ProductCoinConfig &config) { return wire::writeFields<ProductCoinConfig>(config, kCoinConfigFields); }

std::optional<double> toDoubleOrNull(const Json &value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    // from_chars ignores the process locale, so "12,5" never reads as 12.5 under a comma locale.
    const auto &text = value.get_ref<const std::string &>();
    auto begin = text.data();
    auto end = text.data() + text.size();
    const auto isBlank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (begin < end && isBlank(*begin)) ++begin;
    while (end > begin && isBlank(end[-1])) --end;
    if (begin < end && *begin == '+') ++begin;
    if (begin == end) return std::nullopt;
    double parsed = 0.0;
    const auto result = std::from_chars(begin, end, parsed);
    if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
    return parsed;
}

std::optional<ProductStatus> productStatusFromJson(const Json &value) {
    if (!value.is_string()) return std::nullopt;
    return fromWireValue<ProductStatus>(json::qstr(value.get_ref<const std::string &>()));
}

std::optional<EcommerceStatus> ecommerceStatusFromJson(const Json &value) {
    if (!value.is_string()) return std::nullopt;
    return fromWireValue<EcommerceStatus>(json::qstr(value.get_ref<const std::string &>()));
}

} // namespace product
