#include "seed/inventory_seed.h"

#include "seed/demo_data.h"
#include "seed/pos_seed.h"
#include "store/document_store.h"
#include "store/ids.h"

#include <QDateTime>

#include <array>

namespace standin::seed {

namespace {

const QString kSeedWarehouses = QStringLiteral("warehouses");
const QString kSeedProducts = QStringLiteral("pos_products");

struct SeedStore {
    int index;
    const char *id;
    const char *code;
};
const std::array<SeedStore, 3> kSeedStores{{{1, kStorePhnomPenhId, "PP01"}, {2, kStoreSiemReapId, "SR01"},
                                            {3, kStoreBattambangId, "BB01"}}};

Json locationNode(const QString &warehouseId, int number, const char *name, const QString &code, Json children) {
    return {{"_id", str(QStringLiteral("%1-loc-%2").arg(warehouseId).arg(number))},
            {"name", name},
            {"code", str(code)},
            {"status", "active"},
            {"children", std::move(children)}};
}

void addWarehouse(DocumentStore &documents, const SeedStore &store, int number, const char *name, const char *type) {
    const QString id = posSeedId(store.index, kPosWarehouseKind, number);
    const QString code = QStringLiteral("%1-WH%2").arg(QLatin1String(store.code)).arg(number);
    Json locations = Json::array(
        {locationNode(id, 1, "Zone A", code + QStringLiteral("-A"),
                  Json::array({locationNode(id, 2, "Aisle A1", code + QStringLiteral("-A1"), Json::array()),
                               locationNode(id, 3, "Aisle A2", code + QStringLiteral("-A2"), Json::array())})),
         locationNode(id, 4, "Zone B", code + QStringLiteral("-B"), Json::array())});
    documents.insertWithId(kSeedWarehouses, {{"_id", str(id)},
                                             {"store_id", store.id},
                                             {"name", name},
                                             {"code", str(code)},
                                             {"type", type},
                                             {"status", "active"},
                                             {"is_default", number == 1},
                                             {"locations", std::move(locations)}});
}

QString daysFromNow(int days) { return QDateTime::currentDateTimeUtc().addDays(days).toString(Qt::ISODateWithMs); }

// Reorder levels on every row; every seventh row has units reserved, every eleventh expires soon.
void detailRows(DocumentStore &documents, const SeedStore &store) {
    int row = 0;
    for (const auto &product : documents.findBy(kSeedProducts, QStringLiteral("store_id"), store.id)) {
        Json rows = product.value("inventories", Json::array());
        for (auto &entry : rows) {
            ++row;
            entry["reorder_level"] = 10;
            if (row % 7 == 0) entry["quantity_reserved"] = 2;
            if (row % 11 == 0) entry["expiry_date"] = str(daysFromNow(12));
            if (row % 13 == 0) entry["quantity_incoming"] = 24;
        }
        documents.update(kSeedProducts, textOf(product, "_id"), {{"inventories", std::move(rows)}});
    }
}

void addDraftProduct(DocumentStore &documents, const SeedStore &store, int number, const char *name, int quantity) {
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

void seedInventory(DocumentStore &documents) {
    for (const auto &store : kSeedStores) {
        addWarehouse(documents, store, 1, "Main warehouse", "main");
        addWarehouse(documents, store, 2, "Back store", "storage");
        detailRows(documents, store);
    }
    addDraftProduct(documents, kSeedStores.at(2), 1, "Lemongrass Tea (draft)", 12);
    addDraftProduct(documents, kSeedStores.at(2), 2, "Palm Vinegar (draft)", 4);
    addBackStoreMovements(documents);
}

} // namespace standin::seed
