#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so.

#include "shared/placeholder_page.h"
#include "core/i18n/i18n.h"

namespace streak {

class StreakConfigPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit StreakConfigPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("StreakConfigPage"), i18n(QStringLiteral("seller.features.coin_streak")), parent) {}
};

} // namespace streak
