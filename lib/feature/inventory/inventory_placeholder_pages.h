#pragma once

// Stock pages that have not landed yet: each names itself, keeps what it was opened with and says so.

#include "core/i18n/i18n.h"
#include "feature/inventory/domain/inventory_item.h"
#include "shared/placeholder_page.h"

#include <QString>

#include <utility>

namespace inventory {

// Opened with the source warehouse.
class StockTransferPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit StockTransferPage(QString sourceWarehouseId, QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("StockTransferPage"),
                          i18n(QStringLiteral("inventory_page.actions.stock_transfer.title")), parent),
          sourceWarehouseId_(std::move(sourceWarehouseId)) {}
    const QString &sourceWarehouseId() const { return sourceWarehouseId_; }

private:
    QString sourceWarehouseId_;
};

} // namespace inventory
