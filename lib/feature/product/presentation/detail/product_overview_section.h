#pragma once

#include "feature/product/domain/product.h"
#include "feature/product/presentation/detail/product_detail_controls.h"

namespace product {

// SKU (with a copy button), barcode, category, brand, unit, status, marketplace status and flags.
class ProductOverviewSection final : public ProductDetailCard {
    Q_OBJECT
public:
    explicit ProductOverviewSection(const Product &product, QWidget *parent = nullptr);
    void setProduct(const Product &product);

    // Puts the SKU on the clipboard and says so.
    void copySku();

private:
    QString sku_;
};

} // namespace product
