#pragma once

namespace standin {
class DocumentStore;
} // namespace standin

namespace standin::seed {

// Stock data beside the counter's catalogue: two warehouses per seeded store (ids
// posSeedId(store, kPosWarehouseKind, 1 and 2)) with a small zone tree of locations, reorder
// levels, reservations and expiry dates on some stock rows, and two draft products of BB01 that
// have stock but are not yet for sale, and seven earlier movements of PP01's Back store (all four
// types, some with a unit cost) that leave its Main warehouse's history empty. Runs after the counter's seed.
void seedInventory(DocumentStore &documents);

// Draft product `number` (1 or 2) of BB01.
inline constexpr int kDraftProductNumberBase = 900;

} // namespace standin::seed
