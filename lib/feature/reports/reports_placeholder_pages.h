#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so.

#include "shared/placeholder_page.h"
#include "core/i18n/i18n.h"

namespace reports {

class ReportsPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit ReportsPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("ReportsPage"), i18n(QStringLiteral("seller.features.reports")), parent) {}
};

} // namespace reports
