#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so.

#include "shared/placeholder_page.h"
#include "core/i18n/i18n.h"

namespace order {

class OrderListPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit OrderListPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("OrderListPage"), i18n(QStringLiteral("seller.features.orders")), parent) {}
};

} // namespace order
