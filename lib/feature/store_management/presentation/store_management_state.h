#pragma once

#include "feature/store_management/domain/store_admin_models.h"

#include <optional>

namespace store_management {

// Phase of the store list; the hub's lists use it too.
enum class StoreManagementStatus { initial, loading, loaded, error };

struct StoreManagementState {
    StoreManagementStatus status = StoreManagementStatus::initial;
    QList<AdminStore> stores;
    int total = 0;
    int page = 1;  // the next page to fetch
    bool hasMore = true;
    std::optional<QString> search;
    std::optional<QString> filterStatus;
    std::optional<QString> error;
    bool actionLoading = false;

    bool operator==(const StoreManagementState &) const = default;
};

} // namespace store_management
