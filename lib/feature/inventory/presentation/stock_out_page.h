#pragma once

#include "feature/inventory/domain/inventory_item.h"
#include "feature/inventory/domain/stock_requests.h"
#include "feature/product/domain/product.h"
#include "feature/warehouse/domain/entities/warehouse.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class CustomTextField;
class QComboBox;

namespace inventory {

class StockOutCubit;
class WarehousePickerWidget;
namespace stock_form {
class SubmitButton;
}

// The reasons in the order offered, each with its translation key.
const QList<std::pair<StockOutReason, QString>> &stockOutReasons();

// Takes goods out of one stock record through the StockOutCubit provided above it (HolderScope).
// The server, not the form, compares the quantity with what is on hand.
class StockOutForm final : public QWidget {
    Q_OBJECT
public:
    StockOutForm(InventoryItem item, std::function<void()> onSuccess, QWidget *parent);

    WarehousePickerWidget *warehousePicker() const { return warehousePicker_; }
    CustomTextField *quantityField() const { return quantity_; }
    QComboBox *reasonBox() const { return reason_; }
    CustomTextField *remarksField() const { return remarks_; }
    stock_form::SubmitButton *submitButton() const { return submit_; }

    void submit();

private:
    void onState();

    InventoryItem item_;
    std::function<void()> onSuccess_;
    std::shared_ptr<StockOutCubit> cubit_;
    std::optional<product::Product> product_;
    std::optional<warehouse::Warehouse> warehouse_;
    WarehousePickerWidget *warehousePicker_ = nullptr;
    CustomTextField *quantity_ = nullptr;
    QComboBox *reason_ = nullptr;
    CustomTextField *remarks_ = nullptr;
    stock_form::SubmitButton *submit_ = nullptr;
};

// The page of the stock-out form, always for a record: a recorded stock-out says so and leaves
// with true; the back button leaves with nothing.
class StockOutPage final : public QWidget {
    Q_OBJECT
public:
    explicit StockOutPage(InventoryItem item, QWidget *parent = nullptr);
    ~StockOutPage() override;

    const InventoryItem &item() const { return item_; }
    StockOutForm *form() const { return form_; }

private:
    InventoryItem item_;
    std::shared_ptr<StockOutCubit> cubit_;
    StockOutForm *form_ = nullptr;
};

} // namespace inventory
