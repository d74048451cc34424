#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so.

#include "shared/placeholder_page.h"
#include "core/i18n/i18n.h"

namespace brand {

class BrandListPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit BrandListPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("BrandListPage"), i18n(QStringLiteral("seller.features.brands")), parent) {}
};

} // namespace brand
