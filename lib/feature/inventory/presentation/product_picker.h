#pragma once

#include "core/state/request_generation.h"
#include "feature/inventory/domain/inventory_item.h"
#include "feature/product/domain/product.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace product {
class ProductRepository;
}

namespace inventory {

// The units of a product over all its warehouses, cut to a whole number; none listed is 0.
int productStockUnits(const product::Product &product);

// A form field that names one catalogue product: loaded by id, chosen in the search sheet, or,
// while no product is known, the stock record the form was opened with. It never picks a variant.
class ProductPickerWidget final : public QWidget {
    Q_OBJECT
public:
    // Told of every load, every choice and (with none) every clearing.
    using ChangeCallback = std::function<void(const std::optional<product::Product> &)>;

    ProductPickerWidget(std::optional<QString> productId, bool locked, ChangeCallback onChanged,
                        std::optional<InventoryItem> seedItem = std::nullopt, QWidget *parent = nullptr);

    // The form rebuilt the field with this id: a different, non-empty id loads it; an empty one
    // keeps what is shown.
    void setProductId(std::optional<QString> productId);

    const std::optional<product::Product> &product() const { return product_; }
    bool isLoading() const { return loading_; }
    bool hasError() const { return error_.has_value(); }
    bool isLocked() const { return locked_; }

    void retry();
    void openSearch();
    void clearSelection();

private:
    QCoro::Task<void> load(QString id);
    QCoro::Task<void> search();
    void render();
    QWidget *buildSeedCard(QWidget *parent) const;
    QWidget *buildProductCard(QWidget *parent);
    QWidget *buildSelectField(QWidget *parent);
    QWidget *buildErrorCard(QWidget *parent);

    std::optional<QString> productId_;
    bool locked_;
    ChangeCallback onChanged_;
    std::optional<InventoryItem> seedItem_;
    std::shared_ptr<product::ProductRepository> repository_;
    std::optional<product::Product> product_;
    bool loading_ = false;
    std::optional<QString> error_;
    std::optional<QString> lastRequestedId_;
    // A newer load makes the answer of an older one stale.
    RequestGeneration generation_;
    QVBoxLayout *body_ = nullptr;
};

} // namespace inventory
