#pragma once

#include "feature/warehouse/domain/entities/warehouse.h"

#include <QList>

namespace warehouse {

// One shown node: its place in the flat list and its shown children, in list order.
struct ZoneTreeEntry {
    qsizetype index = 0;
    QList<ZoneTreeEntry> children;
    bool operator==(const ZoneTreeEntry &) const = default;
};

// The shown forest of a flat node list in the server's order: top-level nodes have no parent,
// children follow their parent in list order. A node whose parent is not in the list, nodes whose
// parents form a loop, and everything below either are left out. One pass to index, one to group
// and one to walk, whatever the depth.
QList<ZoneTreeEntry> buildZoneTree(const QList<WarehouseLocation> &nodes);

} // namespace warehouse
