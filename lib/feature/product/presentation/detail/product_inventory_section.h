#pragma once

#include "feature/product/domain/product.h"
#include "feature/product/presentation/detail/product_detail_controls.h"

namespace product {

// Tracking and backorder flags, the low-stock alert, the stock of each warehouse (with what is
// reserved there) and the variants with their prices and coin figures.
class ProductInventorySection final : public ProductDetailCard {
    Q_OBJECT
public:
    explicit ProductInventorySection(const Product &product, QWidget *parent = nullptr);
    void setProduct(const Product &product);
};

} // namespace product
