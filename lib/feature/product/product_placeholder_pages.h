#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so.

#include "shared/placeholder_page.h"
#include "core/i18n/i18n.h"

namespace product {

class ProductListPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit ProductListPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("ProductListPage"), i18n(QStringLiteral("seller.features.product")), parent) {}
};

class EProductPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit EProductPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("EProductPage"), QStringLiteral("E-Product"), parent) {}
};

} // namespace product
