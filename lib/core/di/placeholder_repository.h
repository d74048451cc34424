#pragma once

#include <memory>
#include <utility>

class ApiClient;

// Declares a repository interface `Name` and `NameImpl` built with the shared API client, for
// features whose repository has not landed yet. Use inside the feature's namespace.
#define ORVANE_PLACEHOLDER_REPOSITORY(Name)                                                     \
    class Name {                                                                                \
    public:                                                                                     \
        virtual ~Name() = default;                                                              \
    };                                                                                          \
    class Name##Impl final : public Name {                                                      \
    public:                                                                                     \
        explicit Name##Impl(std::shared_ptr<ApiClient> api) : api(std::move(api)) {}            \
        std::shared_ptr<ApiClient> api;                                                         \
    };
