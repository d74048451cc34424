#include "feature/spin/spin_module.h"

#include "core/di/module_rules.h"
#include "feature/spin/spin_placeholders.h"

namespace spin {

void registerSpin(Locator &locator) {
    registerRepository<SpinAdminRepository, SpinAdminRepositoryImpl>(locator);
}

} // namespace spin
