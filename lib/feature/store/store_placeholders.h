/*
 * Declares placeholder repositories through a macro, and a cubit that just holds the two
 * repositories it is given, with no loading of its own.
 */
#pragma once

// Placeholder until the store feature lands.

#include "core/di/placeholder_repository.h"
#include "feature/auth/domain/auth_repository.h"

#include <memory>
#include <utility>

namespace store {

ORVANE_PLACEHOLDER_REPOSITORY(StoreRepository)
ORVANE_PLACEHOLDER_REPOSITORY(StoreBakongRepository)

class BakongAccountsCubit {
public:
    BakongAccountsCubit(std::shared_ptr<StoreBakongRepository> repository, std::shared_ptr<auth::AuthRepository> authRepository)
        : repository(std::move(repository)), authRepository(std::move(authRepository)) {}
    // Shared ownership keeps the repository alive at least as long as this object.
    std::shared_ptr<StoreBakongRepository> repository;
    std::shared_ptr<auth::AuthRepository> authRepository;
};

} // namespace store
