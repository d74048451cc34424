/*
 * Fills the brand collection with a fixed table of demo brands, some owned by the platform and the
 * others by the demo stores. Ids are derived from a row's position, so brandSeedId can name a
 * seeded brand without a lookup, and number 0 of the same kind serves as the platform's store id.
 * Everything a row does not state, such as logo, approval and dates, is worked out from its
 * verification word, its owner and its position.
 */
#include "seed/brand_seed.h"

#include "seed/demo_data.h"
#include "seed/pos_seed.h"
#include "store/document_store.h"

#include <QDateTime>

#include <array>

namespace standin::seed {

namespace {

const QString kSeedBrands = QStringLiteral("brands");
// Shared by the brand ids and the platform's store id, which differ only in the number passed with
// it.
constexpr int kBrandKind = 12;
// Given to verified brands only; the others get a null logo.
const char *kSeedBrandLogo = "media/images/demo_image.png";

// Plain pointers and an int, so that the table can be constexpr.
struct SeedBrand {
    const char *name;
    const char *description;  // may be null
    const char *verification;
    const char *status;
    int shop;  // 0 the platform, 1 to 3 the demo stores PP01, SR01, BB01
};

// Verified ones first (the list shows them newest first), then those still waiting or held back.
constexpr std::array<SeedBrand, kSeededBrandCount> kSeedBrandTable{{
    {"Angkor Roasters", "Coffee roasted in Siem Reap", "verified", "active", 0},
    {"Mekong Fresh", "Fruit and vegetables from the river farms", "verified", "active", 0},
    {"Tonle Textiles", "Woven silk and cotton", "verified", "active", 1},
    {"Kampot Pepper Co.", "Pepper from the Kampot hills", "verified", "active", 0},
    {"Lotus Home", nullptr, "verified", "active", 2},
    {"Golden Rice", "Jasmine and fragrant rice", "verified", "active", 0},
    {"Bayon Audio", "Headphones and speakers", "verified", "inactive", 0},
    {"Sunrise Bakery", "Bread and pastries", "verified", "active", 1},
    {"Koh Kong Naturals", "Soaps and oils", "verified", "active", 3},
    {"Phnom Tech", "Phone accessories", "verified", "active", 0},
    {"River Tea House", "Green and jasmine tea", "verified", "active", 0},
    {"Palm Sugar Works", nullptr, "verified", "pending", 2},
    {"Silver Pagoda Crafts", "Silverware and ornaments", "verified", "active", 0},
    {"Apsara Beauty", "Skin and hair care", "verified", "active", 1},
    {"Battambang Farms", "Rice and dried fruit", "verified", "active", 3},
    {"Riel Stationery", "Pens, notebooks and paper", "verified", "inactive", 0},
    {"Kep Crab Kitchen", "Seafood sauces", "verified", "active", 0},
    {"Cardamom Outdoor", "Bags and camping goods", "verified", "active", 0},
    {"Naga Drinks", "Juices and soft drinks", "verified", "active", 2},
    {"Little Monk Toys", nullptr, "verified", "active", 0},
    {"Wat Phnom Books", "Khmer literature and school books", "verified", "active", 1},
    {"Bamboo Living", "Furniture of bamboo and rattan", "verified", "pending", 0},
    {"Sokha Shoes", "Sandals and shoes", "verified", "active", 0},
    {"Mango Tree Kids", "Clothes for children", "verified", "active", 3},
    {"Coconut Coast", "Coconut oil and snacks", "verified", "active", 0},
    {"Prey Veng Poultry", nullptr, "verified", "inactive", 0},
    {"Sihanouk Surf", "Swimwear and beach goods", "verified", "active", 2},
    {"Orchid Kitchenware", "Pots, pans and tableware", "verified", "active", 0},
    {"Street Noodle Co.", "Instant noodles", "unverified", "active", 1},
    {"Night Market Sweets", "Cakes and sweets", "unverified", "pending", 2},
    {"Pailin Gems", nullptr, "unverified", "active", 3},
    {"Tuk Tuk Gear", "Helmets and rain covers", "unverified", "inactive", 1},
    {"Copy Cat Electronics", "Chargers", "restricted", "inactive", 2},
    {"Grey Import Goods", nullptr, "restricted", "active", 0},
}};

// Zero and any number outside 1 to 3 fall to the platform.
QString seedStoreOf(int shop) {
    switch (shop) {
    case 1: return QString::fromUtf8(kStorePhnomPenhId);
    case 2: return QString::fromUtf8(kStoreSiemReapId);
    case 3: return QString::fromUtf8(kStoreBattambangId);
    default: return platformBrandStoreId();
    }
}

} // namespace

// Numbers start at 1, so table index 0 is brand 1. Inserting a row in the middle shifts the ids of
// all rows after it; appending keeps the existing ones.
QString brandSeedId(int number) { return posSeedId(0, kBrandKind, number); }

// Uses number 0, which no brand has because theirs start at 1.
QString platformBrandStoreId() { return posSeedId(0, kBrandKind, 0); }

void seedBrands(DocumentStore &documents) {
    const QDateTime first(QDate(2024, 1, 8), QTime(8, 0), Qt::UTC);
    // The table needs exactly kSeededBrandCount rows: more would not compile, and fewer would
    // leave trailing rows with null names that cannot be turned into JSON text.
    for (int i = 0; i < kSeededBrandCount; ++i) {
        const SeedBrand &seed = kSeedBrandTable.at(i);
        // Compares the text, not the pointers. This one flag decides the logo, approved_by and
        // approved_at together, so an unverified or restricted brand has none of them.
        const bool verified = QLatin1String(seed.verification) == QLatin1String("verified");
        // One hour apart, so that the newest-first order is the table's order read backwards.
        const QString created = first.addSecs(qint64(i) * 3600).toString(Qt::ISODate);
        // Missing values are written as explicit nulls, so all seeded brands have the same keys.
        // The description is tested first because JSON text cannot be built from a null pointer.
        // Platform brands are requested by the administrator and store brands by the seller, and
        // approval carries the creation time. sort_order follows the table, the opposite of newest
        // first.
        documents.insertWithId(kSeedBrands,
                               {{"_id", str(brandSeedId(i + 1))},
                                {"name", seed.name},
                                {"logo_url", verified ? Json(kSeedBrandLogo) : Json(nullptr)},
                                {"banner_url", nullptr},
                                {"description", seed.description ? Json(seed.description) : Json(nullptr)},
                                {"website", nullptr},
                                {"store_id", str(seedStoreOf(seed.shop))},
                                {"verification_status", seed.verification},
                                {"status", seed.status},
                                {"category_ids", Json::array()},
                                {"requested_by", seed.shop == 0 ? Json(kAdminId) : Json(kSellerId)},
                                {"approved_by", verified ? Json(kAdminId) : Json(nullptr)},
                                {"approved_at", verified ? Json(str(created)) : Json(nullptr)},
                                {"sort_order", i},
                                {"meta_title", nullptr},
                                {"meta_description", nullptr},
                                {"created_at", str(created)}});
    }
}

} // namespace standin::seed
