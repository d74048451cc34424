#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so.

#include "shared/placeholder_page.h"

namespace category {

class SuperAdminCategoryPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit SuperAdminCategoryPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("SuperAdminCategoryPage"), QStringLiteral("Platform Categories"), parent) {}
};

} // namespace category
