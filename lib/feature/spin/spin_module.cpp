/*
 * Binds SpinAdminRepositoryImpl in the given locator as the implementation to hand out for
 * SpinAdminRepository.
 */
#include "feature/spin/spin_module.h"

#include "core/di/module_rules.h"
#include "feature/spin/data/spin_admin_repository_impl.h"

namespace spin {

void registerSpin(Locator &locator) {
    registerRepository<SpinAdminRepository, SpinAdminRepositoryImpl>(locator);
}

} // namespace spin
