#pragma once

#include "feature/product/eproduct/domain/eproduct_item.h"

#include <QList>
#include <QString>

#include <optional>

namespace product {

// The review queue as the page shows it. Its holder announces every emit.
struct EProductState {
    bool isLoading = false;
    QList<EProductItem> items;
    int page = 1;        // the last page loaded
    int totalPages = 1;
    std::optional<QString> error;        // the last load's failure
    std::optional<QString> actionError;  // the last moderation action's failure
    bool isActing = false;
    std::optional<QString> storeId;
    std::optional<QString> storeName;
    std::optional<QString> storeLogo;

    bool operator==(const EProductState &) const = default;
};

} // namespace product
