#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so.

#include "shared/placeholder_page.h"
#include "core/i18n/i18n.h"

namespace roles {

class RolesPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit RolesPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("RolesPage"), i18n(QStringLiteral("seller.features.roles")), parent) {}
};

} // namespace roles
