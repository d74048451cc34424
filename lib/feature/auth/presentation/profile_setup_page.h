#pragma once

#include "shared/placeholder_page.h"

namespace auth {

// Completing a new profile; for now it only says the page comes later.
class ProfileSetupPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit ProfileSetupPage(QWidget *parent = nullptr);
};

} // namespace auth
