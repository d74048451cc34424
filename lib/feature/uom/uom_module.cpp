#include "feature/uom/uom_module.h"

#include "core/di/module_rules.h"
#include "feature/uom/uom_placeholders.h"

namespace uom {

void registerUom(Locator &locator) {
    registerRepository<UomRepository, UomRepositoryImpl>(locator);
}

} // namespace uom
