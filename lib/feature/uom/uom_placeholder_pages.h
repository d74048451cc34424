#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so.

#include "shared/placeholder_page.h"
#include "core/i18n/i18n.h"

namespace uom {

class UnitManagementPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit UnitManagementPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("UnitManagementPage"), i18n(QStringLiteral("seller.features.unit")), parent) {}
};

} // namespace uom
