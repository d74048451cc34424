#pragma once

#include <QString>

namespace standin {
class DocumentStore;
} // namespace standin

namespace standin::seed {

// The flat nodes of the warehouses' zone trees, each naming its "warehouse_id" and "parent_id".
inline const QString kWarehouseNodes = QStringLiteral("warehouse_locations");

// Stock data beside the counter's catalogue: two warehouses per seeded store (ids
// posSeedId(store, kPosWarehouseKind, 1 and 2)) with a small zone tree (nodes "<id>-loc-1" to
// "-4": zone A with aisles A1 and A2, zone B), and 23 more of PP01 (numbers 3 to 25: every type,
// one inactive, contacts, special handling, opening hours; number 3 with 392 nodes over five
// levels, the cold rooms with temperature zones); reorder
// levels, reservations and expiry dates on some stock rows, and two draft products of BB01 that
// have stock but are not yet for sale, and seven earlier movements of PP01's Back store (all four
// types, some with a unit cost) that leave its Main warehouse's history empty. Runs after the counter's seed.
void seedInventory(DocumentStore &documents);

// Draft product `number` (1 or 2) of BB01.
inline constexpr int kDraftProductNumberBase = 900;

} // namespace standin::seed
