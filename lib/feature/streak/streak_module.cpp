/*
 * Registers `StreakAdminRepositoryImpl` as the implementation behind `StreakAdminRepository` in
 * the locator the caller passes.
 */
#include "feature/streak/streak_module.h"

#include "core/di/module_rules.h"
#include "feature/streak/data/streak_admin_repository_impl.h"

namespace streak {

void registerStreak(Locator &locator) {
    registerRepository<StreakAdminRepository, StreakAdminRepositoryImpl>(locator);
}

} // namespace streak
