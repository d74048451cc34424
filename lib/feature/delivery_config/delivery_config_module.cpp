#include "feature/delivery_config/delivery_config_module.h"

#include "core/di/module_rules.h"
#include "feature/delivery_config/data/delivery_config_repository_impl.h"
#include "feature/delivery_config/presentation/delivery_config_cubit.h"

namespace delivery_config {

void registerDeliveryConfig(Locator &locator) {
    registerRepository<DeliveryConfigRepository, DeliveryConfigRepositoryImpl>(locator);
    // A new holder in its initial state, without loading; the page builds its own.
    locator.registerFactory<DeliveryConfigCubit>(
        [&locator] { return std::make_shared<DeliveryConfigCubit>(locator.get<DeliveryConfigRepository>()); });
}

} // namespace delivery_config
