#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so.

#include "shared/placeholder_page.h"
#include "core/i18n/i18n.h"

namespace store_analytics {

class StoreOverviewPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit StoreOverviewPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("StoreOverviewPage"), i18n(QStringLiteral("seller.title")), parent) {}
};

} // namespace store_analytics
