/*
 * Registers LocationRepositoryImpl with the given locator as the implementation behind the
 * LocationRepository interface.
 */
#include "feature/location/location_module.h"

#include "core/di/module_rules.h"
#include "feature/location/data/location_repository_impl.h"

namespace location {

void registerLocation(Locator &locator) {
    registerRepository<LocationRepository, LocationRepositoryImpl>(locator);
}

} // namespace location
