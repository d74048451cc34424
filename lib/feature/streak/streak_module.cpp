#include "feature/streak/streak_module.h"

#include "core/di/module_rules.h"
#include "feature/streak/streak_placeholders.h"

namespace streak {

void registerStreak(Locator &locator) {
    registerRepository<StreakAdminRepository, StreakAdminRepositoryImpl>(locator);
}

} // namespace streak
