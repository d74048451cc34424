#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so.

#include "shared/placeholder_page.h"

namespace product {

class EProductPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit EProductPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("EProductPage"), QStringLiteral("E-Product"), parent) {}
};

} // namespace product
