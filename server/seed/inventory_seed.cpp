/*
 * Fills the warehouse side of the demo data: warehouses with their zone trees, stock details on
 * existing products, two draft products and a short movement history. The helpers tie these
 * documents together through ids computed from store index, kind and number, not through lookups,
 * so a number used in one helper has to match the one used in another. Zone trees are stored as
 * flat nodes linked by parent ids. The catalogue has to be there first, because the stock details
 * go onto the products found in it.
 */
#include "seed/inventory_seed.h"

#include "seed/demo_data.h"
#include "seed/pos_seed.h"
#include "store/document_store.h"
#include "store/ids.h"

#include <QDateTime>

#include <array>
#include <cmath>
#include <utility>

namespace standin::seed {

namespace {

const QString kSeedWarehouses = QStringLiteral("warehouses");
const QString kSeedProducts = QStringLiteral("pos_products");

// The index goes into posSeedId, the id into each document's "store_id", and the code starts the
// warehouse codes, as in "PP01-WH1".
struct SeedStore {
    int index;
    const char *id;
    const char *code;
};
// The position matters as well as the index: seedInventory and addBackStoreMovements pick PP01
// with at(0) and BB01 with at(2).
const std::array<SeedStore, 3> kSeedStores{{{1, kStorePhnomPenhId, "PP01"}, {2, kStoreSiemReapId, "SR01"},
                                            {3, kStoreBattambangId, "BB01"}}};

// One node of a zone tree, stored flat: its warehouse and its parent name it.
Json zoneNode(const QString &warehouseId, int number, const char *type, const QString &name, const QString &code,
              int parent) {
    // Numbers count from 1 within one warehouse, because a parent of 0 means a root node and is
    // stored as null. Node 2 under parent 1 gets an id ending in "-loc-2" and a parent_id ending
    // in "-loc-1".
    return {{"_id", str(QStringLiteral("%1-loc-%2").arg(warehouseId).arg(number))},
            {"warehouse_id", str(warehouseId)},
            {"name", str(name)},
            {"code", str(code)},
            {"type", type},
            {"parent_id", parent > 0 ? Json(str(QStringLiteral("%1-loc-%2").arg(warehouseId).arg(parent))) : Json(nullptr)},
            {"status", "active"}};
}

// Adds one warehouse and its four nodes. Number 1 becomes the store's default, so each store
// should get that number once. The node codes extend the warehouse code: PP01's second warehouse
// is "PP01-WH2" and its first aisle "PP01-WH2-A1".
void addWarehouse(DocumentStore &documents, const SeedStore &store, int number, const char *name, const char *type) {
    const QString id = posSeedId(store.index, kPosWarehouseKind, number);
    const QString code = QStringLiteral("%1-WH%2").arg(QLatin1String(store.code)).arg(number);
    documents.insertWithId(kSeedWarehouses, {{"_id", str(id)},
                                             {"store_id", store.id},
                                             {"name", name},
                                             {"code", str(code)},
                                             {"type", type},
                                             {"status", "active"},
                                             {"is_default", number == 1}});
    // Zone A with aisles A1 and A2, and zone B.
    documents.insertWithId(kWarehouseNodes, zoneNode(id, 1, "zone", QStringLiteral("Zone A"), code + QStringLiteral("-A"), 0));
    // The last argument is the parent's node number: both aisles hang under node 1, Zone A, while
    // Zone B below is a root again.
    documents.insertWithId(kWarehouseNodes, zoneNode(id, 2, "aisle", QStringLiteral("Aisle A1"), code + QStringLiteral("-A1"), 1));
    documents.insertWithId(kWarehouseNodes, zoneNode(id, 3, "aisle", QStringLiteral("Aisle A2"), code + QStringLiteral("-A2"), 1));
    documents.insertWithId(kWarehouseNodes, zoneNode(id, 4, "zone", QStringLiteral("Zone B"), code + QStringLiteral("-B"), 0));
}

// One row of the table below. It holds no number, because addMoreWarehouses derives that from the
// row's position. Virtual warehouses have neither a capacity nor a unit.
struct MoreWarehouse {
    const char *name;
    const char *type;
    double capacity;  // below 0: none
    const char *capacityUnit;
    const char *status;
    const char *contact;  // null: none
    const char *phone;
    // The list only refers to its words, which live as long as the table entry, so a copy must not
    // outlive kMoreWarehouses.
    std::initializer_list<const char *> handling;
    bool weekendClosed;
};

// PP01's other 23 warehouses: every type, capacity unit and status word, contacts, special
// handling and opening hours. The third holds the large zone tree, the cold rooms temperature zones.
const MoreWarehouse kMoreWarehouses[] = {
    {"Central distribution hub", "distribution", 4800, "square_meters", "active", "Sok Dara", "012345678", {"fragile"}, false},
    {"Cold room Toul Kork", "cold_storage", 120, "cubic_meters", "active", "Chan Sreymom", "011222333", {"temperature_controlled"}, false},
    {"Riverside shop floor", "retail", 80, "square_meters", "active", nullptr, nullptr, {}, true},
    {"Online orders (virtual)", "virtual", -1, nullptr, "active", nullptr, nullptr, {}, false},
    {"Chemicals cage", "storage", 40, "pallet", "active", "Keo Vanna", "015888999", {"hazmat"}, true},
    {"Glassware room", "storage", 60, "cubic_meters", "active", "Lim Sophal", "016777111", {"fragile", "hazmat"}, true},
    {"Frozen store Chbar Ampov", "cold_storage", 90, "cubic_meters", "active", "Meas Rith", "017444555",
     {"temperature_controlled", "fragile"}, false},
    {"Airport cross-dock", "distribution", 300, "pallet", "active", "Ouk Piseth", "010101010", {}, false},
    {"Russian Market stall", "retail", 12, "square_meters", "active", nullptr, "092333444", {}, true},
    {"Old depot Stung Meanchey", "storage", 500, "square_meters", "inactive", nullptr, nullptr, {}, true},
    {"Returns shelf", "storage", 10, "pallet", "active", nullptr, nullptr, {}, true},
    {"Pharmacy cooler", "cold_storage", 8, "cubic_meters", "active", "Heng Malis", "085666777", {"temperature_controlled"}, false},
    {"Aeon Mall kiosk", "retail", 9, "square_meters", "active", "Tep Bopha", "098123123", {}, false},
    {"Marketplace consignment", "virtual", -1, nullptr, "active", nullptr, nullptr, {}, false},
    {"Sihanoukville port store", "distribution", 800, "pallet", "active", "Nhem Sovann", "034555666", {"hazmat", "fragile"}, false},
    {"Tuol Sleng back room", "storage", 25, "cubic_meters", "active", nullptr, nullptr, {}, true},
    {"Bakery chiller", "cold_storage", 6, "cubic_meters", "active", nullptr, nullptr, {"temperature_controlled"}, true},
    {"BKK1 showroom", "retail", 45, "square_meters", "active", "Sam Rachana", "012909090", {"fragile"}, true},
    {"Kandal farm shed", "storage", 150, "square_meters", "active", nullptr, nullptr, {}, true},
    {"Dropship partner", "virtual", -1, nullptr, "active", nullptr, nullptr, {}, false},
    {"Night market cart", "retail", 2, "square_meters", "active", nullptr, nullptr, {}, false},
    {"Overflow container", "storage", 33, "cubic_meters", "active", nullptr, nullptr, {}, false},
    {"Takhmao transit point", "distribution", 120, "pallet", "active", "Yim Vuthy", "088222111", {}, false},
};

// Builds seven entries, Monday first. A closed day keeps its open and close times and differs only
// in "is_closed", so a reader has to check that flag before using the times.
Json openingHours(bool weekendClosed) {
    Json hours = Json::array();
    for (const char *day : {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"}) {
        // The day is a plain C string, so it is wrapped to compare text instead of addresses.
        const bool weekend = QLatin1String(day) == QLatin1String("saturday") || QLatin1String(day) == QLatin1String("sunday");
        hours.push_back({{"day", day}, {"open", "07:30"}, {"close", "17:30"}, {"is_closed", weekendClosed && weekend}});
    }
    return hours;
}

// Zones, aisles, bays, shelves and bins: 2 x 3 x 4 x 3 x 4, 392 nodes.
void addLargeTree(DocumentStore &documents, const QString &warehouseId, const QString &code) {
    // Nodes are numbered depth first, each parent before its children. A shelf with its bins takes
    // 5 numbers, a bay 16, an aisle 65 and a zone 196, so Zone A is node 1 and Zone B node 197. In
    // total 2 + 6 + 24 + 72 + 288 = 392.
    int next = 0;
    // Returns the number just used, which the caller passes on as the parent of the next level
    // down. It captures the counter by reference, so all levels share one sequence and no id
    // repeats within the warehouse.
    const auto add = [&](const char *type, const QString &name, const QString &nodeCode, int parent) {
        documents.insertWithId(kWarehouseNodes, zoneNode(warehouseId, ++next, type, name, nodeCode, parent));
        return next;
    };
    for (int z = 0; z < 2; ++z) {
        // Each level appends to its parent's code, which keeps codes unique in the tree: the
        // fourth bin on shelf 3 of bay 2 in aisle A1 is "PP01-WH3-A1-B2-S3-4".
        const QString zoneCode = code + QLatin1Char('-') + QChar('A' + z);
        const int zone = add("zone", QStringLiteral("Zone %1").arg(QChar('A' + z)), zoneCode, 0);
        for (int a = 1; a <= 3; ++a) {
            const QString aisleCode = zoneCode + QString::number(a);
            const int aisle = add("aisle", QStringLiteral("Aisle %1%2").arg(QChar('A' + z)).arg(a), aisleCode, zone);
            for (int y = 1; y <= 4; ++y) {
                const QString bayCode = aisleCode + QStringLiteral("-B%1").arg(y);
                const int bay = add("bay", QStringLiteral("Bay %1").arg(y), bayCode, aisle);
                for (int s = 1; s <= 3; ++s) {
                    const QString shelfCode = bayCode + QStringLiteral("-S%1").arg(s);
                    const int shelf = add("shelf", QStringLiteral("Shelf %1").arg(s), shelfCode, bay);
                    // Bins are the leaves, so the number that add returns is dropped here.
                    for (int n = 1; n <= 4; ++n)
                        add("bin", QStringLiteral("Bin %1").arg(n), shelfCode + QStringLiteral("-%1").arg(n), shelf);
                }
            }
        }
    }
}

// A chilled and a frozen zone, each with two shelves that keep its range.
void addColdTree(DocumentStore &documents, const QString &warehouseId, const QString &code, const char *unit) {
    // Any unit other than "celsius" gets the Fahrenheit figures, while the word itself is stored
    // as given.
    const bool celsius = QLatin1String(unit) == QLatin1String("celsius");
    // The Fahrenheit limits are the Celsius ones converted and rounded to whole degrees: 2 and 8
    // become 36 and 46, and below, -25 and -18 become -13 and 0.
    const Json chilled{{"min", celsius ? 2 : 36}, {"max", celsius ? 8 : 46}, {"unit", unit}};
    const Json frozen{{"min", celsius ? -25 : -13}, {"max", celsius ? -18 : 0}, {"unit", unit}};
    int next = 0;
    for (const auto &[name, range] : {std::pair{"Chilled", chilled}, std::pair{"Frozen", frozen}}) {
        // Kept apart from the counter, which moves on with the shelves: the chilled zone is node 1
        // with shelves 2 and 3, the frozen zone node 4 with shelves 5 and 6.
        const int zone = ++next;
        Json node = zoneNode(warehouseId, zone, "zone", QStringLiteral("%1 zone").arg(QLatin1String(name)),
                             code + QLatin1Char('-') + QLatin1String(name).left(1), 0);
        // zoneNode knows nothing of temperatures, so the range is added before the insert. The
        // shelves get their own copy of it, so a shelf can be read without its parent.
        node["temperature_zone"] = range;
        documents.insertWithId(kWarehouseNodes, node);
        for (int s = 1; s <= 2; ++s) {
            Json shelf = zoneNode(warehouseId, ++next, "shelf", QStringLiteral("%1 shelf %2").arg(QLatin1String(name)).arg(s),
                                  code + QLatin1Char('-') + QLatin1String(name).left(1) + QString::number(s), zone);
            shelf["temperature_zone"] = range;
            shelf["capacity"] = 40;
            shelf["capacity_unit"] = "crates";
            documents.insertWithId(kWarehouseNodes, shelf);
        }
    }
}

// Turns the table into warehouses of the given store. Everything numbered follows from the row
// order: a row put in the middle shifts the ids, codes, fill levels and temperature units of the
// rows after it, and a new first row would take over the large tree.
void addMoreWarehouses(DocumentStore &documents, const SeedStore &store) {
    // Numbers 1 and 2 belong to addWarehouse. The increment comes before the use, so the 23 rows
    // get 3 to 25.
    int number = 2;
    for (const auto &w : kMoreWarehouses) {
        const QString id = posSeedId(store.index, kPosWarehouseKind, ++number);
        const QString code = QStringLiteral("%1-WH%2").arg(QLatin1String(store.code)).arg(number);
        Json handling = Json::array();
        for (const char *word : w.handling) handling.push_back(word);
        // The used capacity is as many tenths of the capacity as the last digit of the number,
        // rounded to two decimals. Number 3 with 4800 gives round(4800 * 3 * 10) / 100 = 1440, or
        // 30 percent; numbers 10 and 20 come out empty. Virtual warehouses get null for capacity
        // and usage, and no opening hours.
        Json doc{{"_id", str(id)},
                 {"store_id", store.id},
                 {"name", w.name},
                 {"code", str(code)},
                 {"type", w.type},
                 {"capacity", w.capacity < 0 ? Json(nullptr) : Json(w.capacity)},
                 {"capacity_unit", w.capacityUnit ? Json(w.capacityUnit) : Json(nullptr)},
                 {"capacity_used", w.capacity < 0 ? Json(nullptr) : Json(std::round(w.capacity * (number % 10) * 10) / 100)},
                 {"status", w.status},
                 {"is_default", false},
                 {"contact_name", w.contact ? Json(w.contact) : Json(nullptr)},
                 {"phone", w.phone ? Json(w.phone) : Json(nullptr)},
                 {"special_handling", handling},
                 {"operating_hours", QLatin1String(w.type) == QLatin1String("virtual") ? Json::array() : openingHours(w.weekendClosed)}};
        documents.insertWithId(kSeedWarehouses, doc);
        // Both tree builders number their nodes from 1, so one warehouse must not get both. Number
        // 3 is a distribution warehouse, which keeps it out of the cold storage branch.
        if (number == 3) addLargeTree(documents, id, code);
        // The cold rooms are numbers 4, 9, 14 and 19, so the even and odd numbers give two trees
        // in each unit.
        if (QLatin1String(w.type) == QLatin1String("cold_storage"))
            addColdTree(documents, id, code, number % 2 == 0 ? "celsius" : "fahrenheit");
    }
}

// A UTC timestamp in ISO format with milliseconds; a negative count gives a day in the past.
QString daysFromNow(int days) { return QDateTime::currentDateTimeUtc().addDays(days).toString(Qt::ISODateWithMs); }

// Reorder levels on every row; every seventh row has units reserved, every eleventh expires soon.
void detailRows(DocumentStore &documents, const SeedStore &store) {
    // Counts stock rows across all products of the store, not per product, and starts again for
    // each store. Which rows get the extras therefore depends on the order in which findBy returns
    // the products.
    int row = 0;
    for (auto &product : documents.findBy(kSeedProducts, QStringLiteral("store_id"), store.id)) {
        // A copy with an empty array as the fallback, so a product without stock rows passes
        // through the loop untouched and is written back with an empty list.
        Json rows = product.value("inventories", Json::array());
        for (auto &entry : rows) {
            ++row;
            entry["reorder_level"] = 10;
            // The three checks are independent, so a row number that two of them divide, such as
            // 77, gets both extras.
            if (row % 7 == 0) entry["quantity_reserved"] = 2;
            if (row % 11 == 0) entry["expiry_date"] = str(daysFromNow(12));
            if (row % 13 == 0) entry["quantity_incoming"] = 24;
        }
        // The whole array is written back, because the loop changed the copy and not the product
        // itself.
        documents.updateRead(kSeedProducts, std::move(product), {{"inventories", std::move(rows)}});
    }
}

// Adds a product without variants whose single stock row lies in the store's warehouse 1. That row
// carries a copy of the warehouse's id and name, so the name here has to match the one
// seedInventory gives to number 1.
void addDraftProduct(DocumentStore &documents, const SeedStore &store, int number, const char *name, int quantity) {
    // The base sets drafts apart from the other product numbers: draft 1 is product 901, with the
    // SKU "DRF-0001".
    const QString id = posSeedId(store.index, kPosProductKind, kDraftProductNumberBase + number);
    const QString warehouseId = posSeedId(store.index, kPosWarehouseKind, 1);
    documents.insertWithId(kSeedProducts,
                           {{"_id", str(id)},
                            {"store_id", store.id},
                            {"name", name},
                            {"sku", str(QStringLiteral("DRF-%1").arg(number, 4, 10, QLatin1Char('0')))},
                            {"selling_price", 1.5},
                            {"thumbnail_url", nullptr},
                            {"has_variants", false},
                            {"status", "draft"},
                            {"inventories", Json::array({{{"_id", str(id + QStringLiteral("-stock-1"))},
                                                          {"warehouse_id", str(warehouseId)},
                                                          {"variant_id", nullptr},
                                                          {"quantity", quantity},
                                                          {"reorder_level", 0},
                                                          {"warehouse", {{"_id", str(warehouseId)}, {"name", "Main warehouse"}}}}})},
                            {"variants", Json::array()}});
}

// PP01's Back store history: received with and without a cost, issued, moved from zone A to zone B,
// counted short and found; days before now, so they never pass for today's.
void addBackStoreMovements(DocumentStore &documents) {
    // Writes history entries only and leaves the stock quantities on the products as they are. The
    // warehouse is number 2, the one that seedInventory names "Back store".
    const SeedStore &store = kSeedStores.at(0);
    const QString backStore = posSeedId(store.index, kPosWarehouseKind, 2);
    struct Movement {
        int product;
        const char *type;
        int quantity;  // as the stock history keeps it: issues above 0, transfers and adjustments signed
        double unitCost;  // below 0: not known
        int daysBack;
        const char *reference;
        const char *remarks;
    };
    // The two TRANSFER rows are the two sides of one move: they share reference and day, and -6
    // and 6 cancel out, so the warehouse total of product 3 does not change. The OUT row is
    // positive although stock leaves, so a sum over quantities has to look at the type too.
    const std::array<Movement, 7> movements{{
        {1, "IN", 24, 1.2, 9, "PO-PP01-0001", "Supplier delivery"},
        {2, "IN", 12, -1, 8, nullptr, "Returned from the market stall"},
        {1, "OUT", 4, 2.5, 6, "damaged", "Crushed in storage"},
        {3, "TRANSFER", -6, -1, 5, "PP01-MOVE-1", "Zone A to zone B"},
        {3, "TRANSFER", 6, -1, 5, "PP01-MOVE-1", "Zone A to zone B"},
        {2, "ADJUST", -2, 0.9, 3, nullptr, "count: shelf count"},
        {3, "ADJUST", 1, -1, 2, nullptr, "found: behind the racks"},
    }};
    int number = 0;
    for (const auto &m : movements) {
        // The movement number comes from the row's position, so the ids run from 1 to 7 in table
        // order. A cost below 0 is stored as null, which keeps an unknown cost distinct from a
        // cost of zero.
        documents.insertWithId(
            QStringLiteral("inventory_transactions"),
            {{"_id", str(posSeedId(store.index, kPosMovementKind, ++number))},
             {"store_id", store.id},
             {"product_id", str(posSeedId(store.index, kPosProductKind, m.product))},
             {"warehouse_id", str(backStore)},
             {"variant_id", nullptr},
             {"variant_sku", nullptr},
             {"transaction_type", m.type},
             {"quantity", m.quantity},
             {"reference_id", m.reference ? Json(m.reference) : Json(nullptr)},
             {"remarks", m.remarks},
             {"batch_number", nullptr},
             {"serial_number", nullptr},
             {"expiry_date", nullptr},
             {"unit_cost", m.unitCost < 0 ? Json(nullptr) : Json(m.unitCost)},
             {"performed_by", kSellerId},
             {"created_at", str(daysFromNow(-m.daysBack))}});
    }
}

} // namespace

// Runs the steps in an order that matters. The stock details go in before the drafts are added:
// detailRows sets a reorder level of 10 on each row it finds in a store, so running it later would
// overwrite the drafts' level of 0 and count their rows too.
void seedInventory(DocumentStore &documents) {
    for (const auto &store : kSeedStores) {
        addWarehouse(documents, store, 1, "Main warehouse", "storage");
        addWarehouse(documents, store, 2, "Back store", "storage");
        detailRows(documents, store);
    }
    // PP01 alone gets the long warehouse list, so the other two stores stay at two warehouses
    // each.
    addMoreWarehouses(documents, kSeedStores.at(0));
    addDraftProduct(documents, kSeedStores.at(2), 1, "Lemongrass Tea (draft)", 12);
    addDraftProduct(documents, kSeedStores.at(2), 2, "Palm Vinegar (draft)", 4);
    addBackStoreMovements(documents);
}

} // namespace standin::seed
