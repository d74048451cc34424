#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so.

#include "shared/placeholder_page.h"
#include "core/i18n/i18n.h"

namespace warehouse {

class WarehouseListPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit WarehouseListPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("WarehouseListPage"), i18n(QStringLiteral("seller.features.warehouse")), parent) {}
};

} // namespace warehouse
