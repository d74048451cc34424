#pragma once

#include "shared/placeholder_page.h"

namespace auth {

// Registering a new store; for now it only says the page comes later.
class RegisterPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit RegisterPage(QWidget *parent = nullptr);
};

} // namespace auth
