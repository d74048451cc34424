#pragma once

#include "store/json_text.h"

#include <QString>

#include <optional>

namespace standin {
class Backend;
class Router;

// The session store's warehouses and their zone trees: list, read, create, change and delete a
// warehouse ("warehouses", "warehouses/:id"), and the flat nodes of its tree
// ("warehouses/:id/locations", "warehouses/locations/:nodeId"). Reads take the warehouse or the
// inventory view grant, writes ("warehouse", "manage"). Answers carry the SKU count, the stock
// value and the node count worked out from the stock rows and the nodes.
void addWarehouseRoutes(Router &router, Backend &backend);

// The node `nodeId` when it belongs to warehouse `warehouseId`.
std::optional<Json> warehouseNode(Backend &backend, const QString &warehouseId, const QString &nodeId);

} // namespace standin
