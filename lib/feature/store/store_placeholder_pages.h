#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so.

#include "shared/placeholder_page.h"
#include "core/i18n/i18n.h"

namespace store {

class StoreSettingsPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit StoreSettingsPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("StoreSettingsPage"), i18n(QStringLiteral("seller.features.shop_settings")), parent) {}
};

} // namespace store
