#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so.

#include "shared/placeholder_page.h"
#include "core/i18n/i18n.h"

namespace banner {

class BannersPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit BannersPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("BannersPage"), i18n(QStringLiteral("seller.features.banners")), parent) {}
};

} // namespace banner
