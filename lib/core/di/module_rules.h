#pragma once

// The registration shapes most feature modules share.

#include "core/di/service_locator.h"
#include "core/network/api_client.h"

#include <memory>

// The key is the abstract repository, the builder its implementation on the shared API client.
template <class Key, class Impl>
void registerRepository(Locator &locator) {
    locator.registerLazySingleton<Key>([&locator] { return std::make_shared<Impl>(locator.get<ApiClient>()); });
}

// A repository without operations, built without arguments.
template <class Key, class Impl>
void registerEmptyRepository(Locator &locator) {
    locator.registerLazySingleton<Key>([] { return std::make_shared<Impl>(); });
}
