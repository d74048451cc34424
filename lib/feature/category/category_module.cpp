/*
 * Hooks the category feature into the locator; the bloc factory builds a repository of its own on
 * each call instead of taking the registered one.
 */
#include "feature/category/category_module.h"

#include "core/di/module_rules.h"
#include "feature/category/data/category_repository_impl.h"
#include "feature/category/presentation/category_bloc.h"

namespace category {

void registerCategory(Locator &locator) {
    registerRepository<CategoryRepository, CategoryRepositoryImpl>(locator);
    // The locator is captured by reference, so it must outlive this factory.
    locator.registerFactory<CategoryBloc>([&locator] {
        return std::make_shared<CategoryBloc>(std::make_shared<CategoryRepositoryImpl>(locator.get<ApiClient>()));
    });
}

} // namespace category
