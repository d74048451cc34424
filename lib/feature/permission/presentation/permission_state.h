/*
 * The states a permission load passes through, held in one variant so that exactly one applies at
 * a time. The catalogue exists only inside PermissionLoaded, so leaving that state also drops the
 * grants.
 */
#pragma once

#include "feature/permission/domain/permission_entities.h"

#include <QString>

#include <variant>

namespace permission {

struct PermissionInitial {
    bool operator==(const PermissionInitial &) const = default;
};
struct PermissionLoading {
    bool operator==(const PermissionLoading &) const = default;
};
struct PermissionLoaded {
    RolePermissionCatalogEntity catalog;
    bool operator==(const PermissionLoaded &) const = default;
};
struct PermissionFailure {
    QString message;
    bool operator==(const PermissionFailure &) const = default;
};

using PermissionState = std::variant<PermissionInitial, PermissionLoading, PermissionLoaded, PermissionFailure>;

} // namespace permission
