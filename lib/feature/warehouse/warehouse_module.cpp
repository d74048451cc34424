#include "feature/warehouse/warehouse_module.h"

#include "core/di/module_rules.h"
#include "feature/warehouse/warehouse_placeholders.h"

namespace warehouse {

void registerWarehouse(Locator &locator) {
    registerRepository<WarehouseRepository, WarehouseRepositoryImpl>(locator);
}

} // namespace warehouse
