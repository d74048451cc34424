#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so.

#include "shared/placeholder_page.h"
#include "core/i18n/i18n.h"

namespace product_review {

class ProductReviewsPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit ProductReviewsPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("ProductReviewsPage"), i18n(QStringLiteral("seller.features.reviews")), parent) {}
};

} // namespace product_review
