/*
 * Wires the brand types into the locator; the factory keeps a reference to it and looks up the
 * repository only when run.
 */
#include "feature/brand/brand_module.h"

#include "core/di/module_rules.h"
#include "feature/brand/data/brand_repository_impl.h"
#include "feature/brand/presentation/brand_bloc.h"

namespace brand {

void registerBrand(Locator &locator) {
    registerRepository<BrandRepository, BrandRepositoryImpl>(locator);
    locator.registerFactory<BrandBloc>([&locator] { return std::make_shared<BrandBloc>(locator.get<BrandRepository>()); });
}

} // namespace brand
