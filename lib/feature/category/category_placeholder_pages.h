#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so.

#include "shared/placeholder_page.h"
#include "core/i18n/i18n.h"

namespace category {

class CategoryListPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit CategoryListPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("CategoryListPage"), i18n(QStringLiteral("seller.features.category")), parent) {}
};

class SuperAdminCategoryPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit SuperAdminCategoryPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("SuperAdminCategoryPage"), QStringLiteral("Platform Categories"), parent) {}
};

} // namespace category
