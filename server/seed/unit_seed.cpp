/*
 * Inserts the global and store units, then points PP01's products at some of them by id. No id is
 * read back from the documents: unitSeedId computes it from a store number and a unit number, so
 * an insert and a later link agree only when both use the same pair.
 */
#include "seed/unit_seed.h"

#include "seed/demo_data.h"
#include "seed/pos_seed.h"
#include "store/document_store.h"

namespace standin::seed {

namespace {

const QString kUnitCollection = QStringLiteral("units");

struct SeedUnit {
    int number;
    const char *name;
    const char *nameKm;  // null: none
    const char *code;
    const char *symbol;
    const char *type;
    double rate;  // 0: none
    const char *description;
};

// `store` only shapes the document id, while `storeId` decides who owns the unit, so the two must
// mean the same store; a null `storeId` goes with 0. A rate of 0 is stored as null, so readers
// don't meet it as a conversion factor.
void addUnit(DocumentStore &documents, int store, const char *storeId, const SeedUnit &unit) {
    documents.insertWithId(kUnitCollection,
                           {{"_id", str(unitSeedId(store, unit.number))},
                            {"store_id", storeId ? Json(storeId) : Json(nullptr)},
                            {"name", unit.name},
                            {"name_km", unit.nameKm ? Json(unit.nameKm) : Json(nullptr)},
                            {"code", unit.code},
                            {"symbol", unit.symbol},
                            {"unit_type", unit.type},
                            {"precision", 2},
                            {"conversion_rate", unit.rate > 0 ? Json(unit.rate) : Json(nullptr)},
                            {"description", unit.description ? Json(unit.description) : Json(nullptr)},
                            {"status", "active"},
                            {"is_global", storeId == nullptr}});
}

// Both ends of the product range are included, and the numbers are those posSeedId gives the
// counter's products.
void countIn(DocumentStore &documents, int store, int firstProduct, int lastProduct, const QString &unitId) {
    for (int number = firstProduct; number <= lastProduct; ++number)
        documents.update(QStringLiteral("pos_products"), posSeedId(store, kPosProductKind, number),
                         {{"unit_id", str(unitId)}});
}

} // namespace

// Padding the number to 20 digits gives 24 characters while `store` has one digit: (1, 2) becomes
// 66c1, nineteen zeros and a 2. The store digit keeps the global kilogram and PP01's dozen apart,
// though both are number 1.
QString unitSeedId(int store, int number) {
    return QStringLiteral("66c%1%2").arg(store).arg(number, 20, 10, QLatin1Char('0'));
}

void seedUnits(DocumentStore &documents) {
    const SeedUnit globals[] = {
        {kUnitKilogram, "Kilogram", "គីឡូក្រាម", "KG", "kg", "weight", 1000.0, "1000 grams"},
        {kUnitGram, "Gram", "ក្រាម", "G", "g", "weight", 1.0, nullptr},
        {kUnitLitre, "Litre", "លីត្រ", "L", "L", "volume", 1000.0, "1000 millilitres"},
        {kUnitPiece, "Piece", "ដុំ", "PCS", "pcs", "quantity", 0, nullptr},
        {kUnitBox, "Box", "ប្រអប់", "BOX", "box", "pack", 0, nullptr},
    };
    for (const auto &unit : globals) addUnit(documents, 0, nullptr, unit);

    // Weight rates are in grams and volume rates in millilitres, as for the global units: a sack
    // at 25000 is 25 kilograms at 1000.
    const SeedUnit phnomPenh[] = {
        {kUnitDozen, "Dozen", "ឡូ", "DZN", "dz", "pack", 12.0, "Twelve pieces"},
        {kUnitSack, "Rice Sack", "បាវ", "SACK", "sack", "weight", 25000.0, "A 25 kg sack"},
        {kUnitBundle, "Bundle", "ចង្កោម", "BDL", "bdl", "quantity", 0, nullptr},
        {kUnitCup, "Cup", nullptr, "CUP", "cup", "volume", 250.0, nullptr},
    };
    for (const auto &unit : phnomPenh) addUnit(documents, 1, kStorePhnomPenhId, unit);
    addUnit(documents, 2, kStoreSiemReapId, {1, "Basket", "កញ្ជើ", "BSK", "bsk", "custom", 0, nullptr});

    // The ranges must not overlap, since a later call would replace the unit set by an earlier
    // one. Products 5 to 16 take global units, hence store 0 in the unit id beside store 1 for the
    // product.
    countIn(documents, 1, 1, 3, unitSeedId(1, kUnitDozen));
    countIn(documents, 1, 4, 4, unitSeedId(1, kUnitSack));
    countIn(documents, 1, 5, 14, unitSeedId(0, kUnitPiece));
    countIn(documents, 1, 15, 16, unitSeedId(0, kUnitKilogram));
}

} // namespace standin::seed
