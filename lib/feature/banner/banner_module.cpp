#include "feature/banner/banner_module.h"

#include "core/di/module_rules.h"
#include "feature/banner/banner_placeholders.h"

namespace banner {

void registerBanner(Locator &locator) {
    registerRepository<BannerRepository, BannerRepositoryImpl>(locator);
}

} // namespace banner
