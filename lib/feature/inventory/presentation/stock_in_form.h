/*
 * Declares the stock-in form, a widget that keeps the chosen product, warehouse and expiry date
 * itself and leaves the other entries in their text fields until submission. Calls go out through
 * submit() to a shared cubit, and its states return through onState(), which reports success to
 * the callback given at construction.
 */
#pragma once

#include "feature/inventory/domain/inventory_item.h"
#include "feature/product/domain/product.h"
#include "feature/warehouse/domain/entities/warehouse.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class CustomTextField;
class QToolButton;

namespace inventory {

class ProductPickerWidget;
class StockInCubit;
class WarehousePickerWidget;
namespace stock_form {
class SubmitButton;
}

// Collects one stock-in and sends it through the StockInCubit provided above it (HolderScope).
class StockInForm final : public QWidget {
    Q_OBJECT
public:
    // Once per recorded stock-in, with the server's record when the answer carried one.
    using SuccessCallback = std::function<void(const std::optional<InventoryItem> &)>;

    // `parent` is where the search for the cubit starts, so it must have a StockInCubit provided
    // on it or above it. `item` takes precedence over `productId` when both are given.
    StockInForm(std::optional<InventoryItem> item, std::optional<QString> productId, bool autoSelectFirstWarehouse,
                SuccessCallback onSuccess, QWidget *parent);

    // A record or a product id fixes the product.
    bool isLocked() const { return item_.has_value() || productId_.has_value(); }
    std::optional<QString> effectiveProductId() const;

    ProductPickerWidget *productPicker() const { return productPicker_; }
    WarehousePickerWidget *warehousePicker() const { return warehousePicker_; }
    CustomTextField *quantityField() const { return quantity_; }
    CustomTextField *unitCostField() const { return unitCost_; }
    CustomTextField *batchField() const { return batch_; }
    CustomTextField *expiryField() const { return expiry_; }
    CustomTextField *remarksField() const { return remarks_; }
    QToolButton *expiryButton() const { return expiryButton_; }
    stock_form::SubmitButton *submitButton() const { return submit_; }
    const std::optional<QDate> &expiryDate() const { return expiryDate_; }

    // Sends nothing when a check fails; the person then sees a warning or a message at the field.
    void submit();
    // An empty date clears the field.
    void setExpiryDate(std::optional<QDate> date);
    void openDatePicker();

private:
    void onState();

    std::optional<InventoryItem> item_;
    std::optional<QString> productId_;
    SuccessCallback onSuccess_;
    // Shared with whoever provided it; the form listens to it but does not close it.
    std::shared_ptr<StockInCubit> cubit_;
    // Empty until the product picker reports, and emptied again if it reports no product.
    std::optional<product::Product> product_;
    std::optional<warehouse::Warehouse> warehouse_;
    std::optional<QDate> expiryDate_;
    // The widgets below belong to their Qt parents, so these pointers are not deleted here.
    ProductPickerWidget *productPicker_ = nullptr;
    WarehousePickerWidget *warehousePicker_ = nullptr;
    CustomTextField *quantity_ = nullptr;
    CustomTextField *unitCost_ = nullptr;
    CustomTextField *batch_ = nullptr;
    CustomTextField *expiry_ = nullptr;
    CustomTextField *remarks_ = nullptr;
    QToolButton *expiryButton_ = nullptr;
    stock_form::SubmitButton *submit_ = nullptr;
};

} // namespace inventory
