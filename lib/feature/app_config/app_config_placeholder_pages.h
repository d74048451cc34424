#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so.

#include "shared/placeholder_page.h"

namespace app_config {

class AppConfigPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit AppConfigPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("AppConfigPage"), QStringLiteral("App Configuration"), parent) {}
};

} // namespace app_config
