#pragma once

#include "feature/pos/domain/entities/pos_records.h"

#include <QList>
#include <QString>

#include <optional>

namespace pos {

enum class PosProductStatus { initial, loading, loaded, error, productFound, productNotFound, outOfStock };

// The selling screen's product grid: the loaded pages, the filter they were asked with, the
// active promotions and the outcome of the last barcode scan.
struct PosProductState {
    PosProductStatus status = PosProductStatus::initial;
    QList<PosProductEntity> products;         // pages in order
    QList<PosProductEntity> filteredProducts; // always the same list as `products`
    QList<PosPromotionEntity> promotions;     // read with page 1
    QList<QString> categories;                // distinct category ids, first appearance first
    std::optional<QString> selectedCategoryId;
    std::optional<QString> searchQuery;       // trimmed; none when empty
    std::optional<PosProductEntity> scannedProduct;
    std::optional<QString> errorMessage;
    int page = 1;                             // last page loaded
    bool hasMore = true;
    bool isLoadingMore = false;

    bool operator==(const PosProductState &) const = default;
};

} // namespace pos
