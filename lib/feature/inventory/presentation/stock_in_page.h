#pragma once

#include "feature/inventory/domain/inventory_item.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace inventory {

class StockInCubit;
class StockInForm;

// Receiving stock: for a stock record, for a product, or for a product the user picks. A recorded
// stock-in says so and leaves with true; the back button leaves with nothing.
class StockInPage final : public QWidget {
    Q_OBJECT
public:
    explicit StockInPage(std::optional<InventoryItem> item, std::optional<QString> productId = std::nullopt,
                         QWidget *parent = nullptr);
    ~StockInPage() override;

    const std::optional<InventoryItem> &item() const { return item_; }
    const std::optional<QString> &productId() const { return productId_; }
    StockInForm *form() const { return form_; }
    const std::shared_ptr<StockInCubit> &cubit() const { return cubit_; }

private:
    std::optional<InventoryItem> item_;
    std::optional<QString> productId_;
    std::shared_ptr<StockInCubit> cubit_;
    StockInForm *form_ = nullptr;
};

} // namespace inventory
