#pragma once

// Stands here until the language settings page lands.

#include "shared/placeholder_page.h"

namespace settings {

class LanguageSettingsPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit LanguageSettingsPage(QWidget *parent = nullptr);
};

} // namespace settings
