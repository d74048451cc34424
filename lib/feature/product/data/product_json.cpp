/*
 * Converts the coin configuration of a product to and from JSON, reads loose JSON values into
 * numbers and statuses, and refuses product records holding figures below zero. One key table
 * drives both directions of the coin configuration. The tolerant readers answer nullopt where the
 * strict ones of product::wire throw. The product check labels its record once, then hands each
 * variant to the variant check under a label made by variantRecord.
 */
#include "feature/product/data/product_json.h"

#include "core/errors/app_exception.h"
#include "core/utils/json_checks.h"
#include "feature/product/data/product_json_readers.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <utility>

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
    // nlohmann's find answers end() on anything but an object, so without this check a list or a
    // text would pass as a configuration of pure defaults.
    if (!json.is_object()) throw JsonReadError(QStringLiteral("a coin configuration must be an object"));
    ProductCoinConfig config;
    // The record type is named because a plain array does not deduce the std::span parameter.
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
    // from_chars takes a leading minus but no plus, so the plus is stepped over: " +12.50 " is
    // trimmed to "+12.50" and reads as 12.5.
    if (begin < end && *begin == '+') ++begin;
    if (begin == end) return std::nullopt;
    double parsed = 0.0;
    const auto result = std::from_chars(begin, end, parsed);
    // The number must fill the whole text and fit a double: "12,5" and "12 kg" stop short of the
    // end, "1e400" is out of range, and each gives nullopt.
    if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
    return parsed;
}

QString variantRecord(const QString &product, const ProductVariant &variant) {
    // A sku of blanks only counts as none. With sku " S-1 " and product "Shirt" the result is
    // "Shirt (S-1)"; with an empty product it is "S-1".
    const QString label = variant.sku.trimmed().isEmpty() ? variant.id : variant.sku.trimmed();
    if (label.isEmpty()) return product;
    // Both arguments go into one arg call, so a "%2" inside the product's name is not taken for a
    // placeholder.
    return product.isEmpty() ? label : QStringLiteral("%1 (%2)").arg(product, label);
}

void requireFiguresNotBelowZero(const ProductVariant &v, const QString &record) {
    const std::pair<std::optional<double>, const char *> figures[] = {{v.price, "price"},
                                                                      {v.compareAtPrice, "compare_at_price"},
                                                                      {v.costPrice, "cost_price"},
                                                                      {v.coinPrice, "coin_price"},
                                                                      {v.stockQuantity, "stock_quantity"}};
    for (const auto &[value, field] : figures) json::requireNotBelowZero(value, record, field);
}

void requireFiguresNotBelowZero(const Product &p) {
    // The label is the trimmed name, else the id; variants extend it, while coin prices and
    // inventory rows are reported under it as it stands.
    const QString record = p.name.trimmed().isEmpty() ? p.id : p.name.trimmed();
    const std::pair<std::optional<double>, const char *> figures[] = {{p.sellingPrice, "selling_price"},
                                                                      {p.basePrice, "base_price"},
                                                                      {p.costPrice, "cost_price"},
                                                                      {p.compareAtPrice, "compare_at_price"},
                                                                      {p.wholesalePrice, "wholesale_price"}};
    for (const auto &[value, field] : figures) json::requireNotBelowZero(value, record, field);
    if (p.coinConfig) {
        json::requireNotBelowZero(p.coinConfig->cashPrice, record, "coin_config.cash_price");
        json::requireNotBelowZero(p.coinConfig->coinPrice, record, "coin_config.coin_price");
    }
    if (p.variants)
        for (const auto &variant : *p.variants) requireFiguresNotBelowZero(variant, variantRecord(record, variant));
    if (p.inventories)
        for (const auto &row : *p.inventories) {
            json::requireNotBelowZero(row.quantity, record, "inventories.quantity");
            json::requireNotBelowZero(row.quantityReserved, record, "inventories.quantity_reserved");
            json::requireNotBelowZero(row.price, record, "inventories.price");
        }
}

// A value that is not text gives nullopt instead of a failure, and no fallback status is put in
// here.
std::optional<ProductStatus> productStatusFromJson(const Json &value) {
    if (!value.is_string()) return std::nullopt;
    return fromWireValue<ProductStatus>(json::qstr(value.get_ref<const std::string &>()));
}

std::optional<EcommerceStatus> ecommerceStatusFromJson(const Json &value) {
    if (!value.is_string()) return std::nullopt;
    return fromWireValue<EcommerceStatus>(json::qstr(value.get_ref<const std::string &>()));
}

} // namespace product
