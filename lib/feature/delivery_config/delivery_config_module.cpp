#include "feature/delivery_config/delivery_config_module.h"

#include "core/di/module_rules.h"
#include "feature/delivery_config/delivery_config_placeholders.h"

namespace delivery_config {

void registerDeliveryConfig(Locator &locator) {
    registerRepository<DeliveryConfigRepository, DeliveryConfigRepositoryImpl>(locator);
    locator.registerFactory<DeliveryConfigCubit>(
        [&locator] { return std::make_shared<DeliveryConfigCubit>(locator.get<DeliveryConfigRepository>()); });
}

} // namespace delivery_config
