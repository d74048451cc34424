#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so.

#include "shared/placeholder_page.h"
#include "core/i18n/i18n.h"

namespace promotion {

class PromotionsPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit PromotionsPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("PromotionsPage"), i18n(QStringLiteral("seller.features.promotions")), parent) {}
};

} // namespace promotion
