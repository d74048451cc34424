/*
 * Binds BannerRepository to BannerRepositoryImpl in the given locator, through the shared
 * registerRepository helper.
 */
#include "feature/banner/banner_module.h"

#include "core/di/module_rules.h"
#include "feature/banner/data/banner_repository_impl.h"

namespace banner {

void registerBanner(Locator &locator) {
    registerRepository<BannerRepository, BannerRepositoryImpl>(locator);
}

} // namespace banner
