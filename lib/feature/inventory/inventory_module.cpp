#include "feature/inventory/inventory_module.h"

#include "core/di/module_rules.h"
#include "feature/inventory/inventory_placeholders.h"

namespace inventory {

void registerInventory(Locator &locator) {
    registerRepository<InventoryRepository, InventoryRepositoryImpl>(locator);
}

} // namespace inventory
