/*
 * Binds the WarehouseRepository interface to WarehouseRepositoryImpl in the locator, so users
 * depend only on the interface.
 */
#include "feature/warehouse/warehouse_module.h"

#include "core/di/module_rules.h"
#include "feature/warehouse/data/repositories/warehouse_repository_impl.h"

namespace warehouse {

void registerWarehouse(Locator &locator) {
    registerRepository<WarehouseRepository, WarehouseRepositoryImpl>(locator);
}

} // namespace warehouse
