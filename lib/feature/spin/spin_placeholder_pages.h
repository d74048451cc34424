#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so.

#include "shared/placeholder_page.h"
#include "core/i18n/i18n.h"

namespace spin {

class SpinGamesListPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit SpinGamesListPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("SpinGamesListPage"), i18n(QStringLiteral("seller.features.spin_game")), parent) {}
};

} // namespace spin
