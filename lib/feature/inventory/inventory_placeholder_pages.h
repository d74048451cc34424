#pragma once

// The stock screen has not landed yet: it names itself, keeps what it was opened with and says so.

#include "core/i18n/i18n.h"
#include "shared/placeholder_page.h"

#include <QString>

#include <optional>
#include <utility>

namespace inventory {

class InventoryDashboardPage final : public PlaceholderPage {
    Q_OBJECT
public:
    // No warehouse means all warehouses; tab 0 is stock, 1 is history.
    explicit InventoryDashboardPage(std::optional<QString> warehouseId = std::nullopt, int initialTab = 0,
                                    QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("InventoryDashboardPage"), i18n(QStringLiteral("seller.features.stock")),
                          parent),
          warehouseId_(std::move(warehouseId)), initialTab_(initialTab) {}

    const std::optional<QString> &warehouseId() const { return warehouseId_; }
    int initialTab() const { return initialTab_; }

private:
    std::optional<QString> warehouseId_;
    int initialTab_ = 0;
};

} // namespace inventory
