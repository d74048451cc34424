#pragma once

#include <QString>
#include "shared/placeholder_page.h"

#include <optional>

namespace inventory {

// Receiving stock, optionally for one product; for now it only says the page comes later.
class StockInPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit StockInPage(std::optional<QString> productId, QWidget *parent = nullptr);

    const std::optional<QString> &productId() const { return productId_; }

private:
    std::optional<QString> productId_;
};

} // namespace inventory
