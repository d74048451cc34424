#pragma once

// Placeholder until the brand feature lands.

#include "core/di/placeholder_repository.h"

#include <memory>
#include <utility>

namespace brand {

ORVANE_PLACEHOLDER_REPOSITORY(BrandRepository)

class BrandBloc {
public:
    explicit BrandBloc(std::shared_ptr<BrandRepository> repository) : repository(std::move(repository)) {}
    std::shared_ptr<BrandRepository> repository;
};

} // namespace brand
