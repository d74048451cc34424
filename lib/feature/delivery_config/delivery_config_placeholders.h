/*
 * Declares a repository by macro and a cubit that merely holds it; the real cubit header defines
 * the same class name, so include only one.
 */
#pragma once

// Placeholder until the delivery_config feature lands.

#include "core/di/placeholder_repository.h"

#include <memory>
#include <utility>

namespace delivery_config {

ORVANE_PLACEHOLDER_REPOSITORY(DeliveryConfigRepository)

class DeliveryConfigCubit {
public:
    explicit DeliveryConfigCubit(std::shared_ptr<DeliveryConfigRepository> repository)
        : repository(std::move(repository)) {}
    std::shared_ptr<DeliveryConfigRepository> repository;
};

} // namespace delivery_config
