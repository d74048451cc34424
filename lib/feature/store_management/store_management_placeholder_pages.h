#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so.

#include "shared/placeholder_page.h"

namespace store_management {

class StoreManagementPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit StoreManagementPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("StoreManagementPage"), QStringLiteral("Stores"), parent) {}
};

} // namespace store_management
