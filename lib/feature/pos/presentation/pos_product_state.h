#pragma once

#include "feature/pos/domain/entities/pos_records.h"
#include "feature/pos/presentation/cart_state.h"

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

    struct Changes {
        std::optional<PosProductStatus> status{};
        std::optional<QList<PosProductEntity>> products{};
        std::optional<QList<PosProductEntity>> filteredProducts{};
        std::optional<QList<PosPromotionEntity>> promotions{};
        std::optional<QList<QString>> categories{};
        Nullable<QString> selectedCategoryId{};
        Nullable<QString> searchQuery{};
        Nullable<PosProductEntity> scannedProduct{};
        Nullable<QString> errorMessage{};
        std::optional<int> page{};
        std::optional<bool> hasMore{};
        std::optional<bool> isLoadingMore{};
    };
    PosProductState copyWith(Changes changes) const {
        PosProductState next;
        next.status = changes.status.value_or(status);
        next.products = changes.products.value_or(products);
        next.filteredProducts = changes.filteredProducts.value_or(filteredProducts);
        next.promotions = changes.promotions.value_or(promotions);
        next.categories = changes.categories.value_or(categories);
        next.selectedCategoryId = changes.selectedCategoryId.apply(selectedCategoryId);
        next.searchQuery = changes.searchQuery.apply(searchQuery);
        next.scannedProduct = changes.scannedProduct.apply(scannedProduct);
        next.errorMessage = changes.errorMessage.apply(errorMessage);
        next.page = changes.page.value_or(page);
        next.hasMore = changes.hasMore.value_or(hasMore);
        next.isLoadingMore = changes.isLoadingMore.value_or(isLoadingMore);
        return next;
    }

    bool operator==(const PosProductState &) const = default;
};

} // namespace pos
