/*
 * Registers UomRepositoryImpl as the UomRepository of the locator it is given.
 */
#include "feature/uom/uom_module.h"

#include "core/di/module_rules.h"
#include "feature/uom/data/uom_repository_impl.h"

namespace uom {

void registerUom(Locator &locator) {
    registerRepository<UomRepository, UomRepositoryImpl>(locator);
}

} // namespace uom
