#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so.

#include "shared/placeholder_page.h"

namespace delivery_config {

class DeliveryConfigPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit DeliveryConfigPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("DeliveryConfigPage"), QStringLiteral("Delivery Config"), parent) {}
};

} // namespace delivery_config
