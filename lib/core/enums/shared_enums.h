#pragma once

#include <QList>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <type_traits>

// Closed value sets shared by several features. Each value has a code name (used in the program
// and as the product list's tab key) and a wire value (used in JSON and query parameters).
//
// An enum joins the mechanism by specialising EnumInfo with its name and one entry per value in
// declaration order; wireValue, codeName, fromWireValue, fromCodeName, values and toString then
// work for it.

template <class E>
struct EnumEntry {
    E value;
    const char *codeName;
    const char *wireValue;
};

template <class E>
struct EnumInfo; // specialised per enum: `static constexpr const char *name`, `static constexpr std::array entries`

template <class E>
concept DescribedEnum = std::is_enum_v<E> && requires {
    EnumInfo<E>::name;
    EnumInfo<E>::entries;
};

namespace enum_info_detail {
// Null for a value outside the declared ones (a cast from a stray integer).
template <class E>
constexpr const EnumEntry<E> *entryOf(E value) {
    const auto index = static_cast<std::size_t>(value);
    return index < EnumInfo<E>::entries.size() ? &EnumInfo<E>::entries[index] : nullptr;
}

template <class E>
constexpr bool entriesInOrder() {
    for (std::size_t i = 0; i < EnumInfo<E>::entries.size(); ++i)
        if (static_cast<std::size_t>(EnumInfo<E>::entries[i].value) != i) return false;
    return true;
}
} // namespace enum_info_detail

template <DescribedEnum E>
QString wireValue(E value) {
    const auto *entry = enum_info_detail::entryOf(value);
    return entry ? QString::fromUtf8(entry->wireValue) : QString();
}

template <DescribedEnum E>
QString codeName(E value) {
    const auto *entry = enum_info_detail::entryOf(value);
    return entry ? QString::fromUtf8(entry->codeName) : QString();
}

// "EnumName.codeName", e.g. "ProductStatus.pendingReview".
template <DescribedEnum E>
QString toString(E value) {
    return QString::fromUtf8(EnumInfo<E>::name) + QLatin1Char('.') + codeName(value);
}

// The value whose wire value equals `text` exactly; none otherwise.
template <DescribedEnum E>
std::optional<E> fromWireValue(const QString &text) {
    for (const auto &entry : EnumInfo<E>::entries)
        if (text == QLatin1String(entry.wireValue)) return entry.value;
    return std::nullopt;
}

// The value whose code name equals `text` exactly; none otherwise.
template <DescribedEnum E>
std::optional<E> fromCodeName(const QString &text) {
    for (const auto &entry : EnumInfo<E>::entries)
        if (text == QLatin1String(entry.codeName)) return entry.value;
    return std::nullopt;
}

// Every value in declaration order (the order is the value's index).
template <DescribedEnum E>
QList<E> values() {
    QList<E> out;
    for (const auto &entry : EnumInfo<E>::entries) out << entry.value;
    return out;
}

template <DescribedEnum E>
constexpr int enumIndex(E value) {
    return static_cast<int>(value);
}

#define ORVANE_ENUM_INFO(Enum, ...)                                                   \
    template <>                                                                       \
    struct EnumInfo<Enum> {                                                           \
        static constexpr const char *name = #Enum;                                    \
        static constexpr std::array entries = std::to_array<EnumEntry<Enum>>({__VA_ARGS__}); \
    };                                                                                \
    static_assert(enum_info_detail::entriesInOrder<Enum>(), #Enum ": entries must follow the declaration order")

enum class Status { active, inactive, pending };
ORVANE_ENUM_INFO(Status, {Status::active, "active", "active"}, {Status::inactive, "inactive", "inactive"},
                 {Status::pending, "pending", "pending"});

enum class BrandVerificationStatus { unverified, verified, restricted };
ORVANE_ENUM_INFO(BrandVerificationStatus, {BrandVerificationStatus::unverified, "unverified", "unverified"},
                 {BrandVerificationStatus::verified, "verified", "verified"},
                 {BrandVerificationStatus::restricted, "restricted", "restricted"});

enum class CategoryType { platform, store };
ORVANE_ENUM_INFO(CategoryType, {CategoryType::platform, "platform", "platform"},
                 {CategoryType::store, "store", "store"});

enum class TaxClass { standard, reduced, zero };
ORVANE_ENUM_INFO(TaxClass, {TaxClass::standard, "standard", "standard"}, {TaxClass::reduced, "reduced", "reduced"},
                 {TaxClass::zero, "zero", "zero"});

// `virtual_`: "virtual" is a C++ keyword; its code name stays "virtual".
enum class WarehouseType { storage, retail, distribution, coldStorage, virtual_ };
ORVANE_ENUM_INFO(WarehouseType, {WarehouseType::storage, "storage", "storage"},
                 {WarehouseType::retail, "retail", "retail"},
                 {WarehouseType::distribution, "distribution", "distribution"},
                 {WarehouseType::coldStorage, "coldStorage", "cold_storage"},
                 {WarehouseType::virtual_, "virtual", "virtual"});

enum class WarehouseCapacityUnit { m3, pallet, sqm };
ORVANE_ENUM_INFO(WarehouseCapacityUnit, {WarehouseCapacityUnit::m3, "m3", "cubic_meters"},
                 {WarehouseCapacityUnit::pallet, "pallet", "pallet"},
                 {WarehouseCapacityUnit::sqm, "sqm", "square_meters"});

enum class SpecialHandlingType { hazmat, fragile, temperatureControlled };
ORVANE_ENUM_INFO(SpecialHandlingType, {SpecialHandlingType::hazmat, "hazmat", "hazmat"},
                 {SpecialHandlingType::fragile, "fragile", "fragile"},
                 {SpecialHandlingType::temperatureControlled, "temperatureControlled", "temperature_controlled"});

enum class TemperatureUnit { celsius, fahrenheit };
ORVANE_ENUM_INFO(TemperatureUnit, {TemperatureUnit::celsius, "celsius", "celsius"},
                 {TemperatureUnit::fahrenheit, "fahrenheit", "fahrenheit"});

enum class LocationType { zone, aisle, bay, shelf, bin };
ORVANE_ENUM_INFO(LocationType, {LocationType::zone, "zone", "zone"}, {LocationType::aisle, "aisle", "aisle"},
                 {LocationType::bay, "bay", "bay"}, {LocationType::shelf, "shelf", "shelf"},
                 {LocationType::bin, "bin", "bin"});

enum class ProductStatus { active, inactive, draft, archived, pendingReview, rejected, outOfStock, discounted };
ORVANE_ENUM_INFO(ProductStatus, {ProductStatus::active, "active", "active"},
                 {ProductStatus::inactive, "inactive", "inactive"}, {ProductStatus::draft, "draft", "draft"},
                 {ProductStatus::archived, "archived", "archived"},
                 {ProductStatus::pendingReview, "pendingReview", "pending_review"},
                 {ProductStatus::rejected, "rejected", "rejected"},
                 {ProductStatus::outOfStock, "outOfStock", "out_of_stock"},
                 {ProductStatus::discounted, "discounted", "discounted"});

enum class KYCStatus { pending, approved, rejected };
ORVANE_ENUM_INFO(KYCStatus, {KYCStatus::pending, "pending", "pending"}, {KYCStatus::approved, "approved", "approved"},
                 {KYCStatus::rejected, "rejected", "rejected"});

enum class BannerPlacement {
    homepageHero,
    homepageGrid,
    homepageStrip,
    categoryTop,
    categoryDealStrip,
    searchTop,
    productDetailBottom
};
ORVANE_ENUM_INFO(BannerPlacement, {BannerPlacement::homepageHero, "homepageHero", "homepage_hero"},
                 {BannerPlacement::homepageGrid, "homepageGrid", "homepage_grid"},
                 {BannerPlacement::homepageStrip, "homepageStrip", "homepage_strip"},
                 {BannerPlacement::categoryTop, "categoryTop", "category_top"},
                 {BannerPlacement::categoryDealStrip, "categoryDealStrip", "category_deal_strip"},
                 {BannerPlacement::searchTop, "searchTop", "search_top"},
                 {BannerPlacement::productDetailBottom, "productDetailBottom", "product_detail_bottom"});

enum class BannerPlatform { all, ios, android, web };
ORVANE_ENUM_INFO(BannerPlatform, {BannerPlatform::all, "all", "all"}, {BannerPlatform::ios, "ios", "ios"},
                 {BannerPlatform::android, "android", "android"}, {BannerPlatform::web, "web", "web"});

// `public_`: "public" is a C++ keyword; its code name stays "public".
enum class EcommerceStatus { pending, requested, public_, rejected, suspended };
ORVANE_ENUM_INFO(EcommerceStatus, {EcommerceStatus::pending, "pending", "pending"},
                 {EcommerceStatus::requested, "requested", "requested"},
                 {EcommerceStatus::public_, "public", "public"}, {EcommerceStatus::rejected, "rejected", "rejected"},
                 {EcommerceStatus::suspended, "suspended", "suspended"});

enum class BannerLinkType { product, category, store, url, flashSale };
ORVANE_ENUM_INFO(BannerLinkType, {BannerLinkType::product, "product", "product"},
                 {BannerLinkType::category, "category", "category"}, {BannerLinkType::store, "store", "store"},
                 {BannerLinkType::url, "url", "url"}, {BannerLinkType::flashSale, "flashSale", "flash_sale"});

// Between the product list's tabs ("all" and the code names of ProductStatus) and the API's values.
struct ProductStatusX {
    // "all" (no status filter) and unknown keys give none.
    static std::optional<ProductStatus> fromTabKey(const QString &tabKey);
    // None or empty gives "all"; a value not in the table is given back unchanged.
    static QString tabKeyFromApiValue(const std::optional<QString> &apiValue);
};
