#pragma once

// The seller shell stands here until its own piece of work lands: it names the signed-in user
// and signs out.

#include "shared/placeholder_page.h"

#include <memory>

class QLabel;

namespace seller {

class SellerPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit SellerPage(QWidget *parent = nullptr);

private:
    QLabel *user_ = nullptr;
};

} // namespace seller
