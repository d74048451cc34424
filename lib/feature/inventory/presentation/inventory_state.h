#pragma once

#include "feature/inventory/domain/inventory_item.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace inventory {

enum class InventoryLoadStatus { initial, loading, loadingMore, success, failure };

struct InventoryState {
    InventoryLoadStatus status = InventoryLoadStatus::initial;
    QList<InventoryItem> items;  // draft products left out, pages in order
    bool hasReachedMax = false;
    int currentPage = 1;
    int limit = 20;
    std::optional<QString> warehouseId;
    std::optional<QStringList> productIds;
    std::optional<QString> errorMessage;
    bool isSubmitting = false;
    std::optional<QString> submitError;
    // The failed submission got no answer the server refused it by: it may have been carried out.
    bool submitOutcomeUnknown = false;
    std::optional<QString> submitSuccess;

    bool operator==(const InventoryState &) const = default;
};

} // namespace inventory
