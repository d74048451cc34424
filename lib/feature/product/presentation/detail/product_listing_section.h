#pragma once

#include "feature/product/domain/product.h"
#include "feature/product/presentation/detail/product_detail_controls.h"

#include <optional>

class QCheckBox;

namespace product {

// Where the product stands on the marketplace and the switch that asks to list it. Says once
// that a request went out when a known status turns into requested or pending.
class ProductListingSection final : public ProductDetailCard {
    Q_OBJECT
public:
    ProductListingSection(const Product &product, bool saving, QWidget *parent = nullptr, bool allowed = true);

    void setState(const Product &product, bool saving);
    QCheckBox *listingSwitch() const { return switch_; }

Q_SIGNALS:
    // The switch was turned on; nothing is asked first.
    void listingRequested();
    // The request announcement was shown.
    void requestAnnounced();

private:
    void render();

    Product product_;
    bool saving_ = false;
    bool allowed_ = true;
    std::optional<EcommerceStatus> lastStatus_;
    QCheckBox *switch_ = nullptr;
};

} // namespace product
