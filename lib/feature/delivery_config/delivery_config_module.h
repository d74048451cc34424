#pragma once

#include "core/di/service_locator.h"

namespace delivery_config {

// Registers the delivery configuration repository and its state holder.
void registerDeliveryConfig(Locator &locator);

} // namespace delivery_config
