#include "feature/category/category_module.h"

#include "core/di/module_rules.h"
#include "feature/category/category_placeholders.h"

namespace category {

void registerCategory(Locator &locator) {
    registerRepository<CategoryRepository, CategoryRepositoryImpl>(locator);
    locator.registerFactory<CategoryBloc>([&locator] {
        return std::make_shared<CategoryBloc>(std::make_shared<CategoryRepositoryImpl>(locator.get<ApiClient>()));
    });
}

} // namespace category
