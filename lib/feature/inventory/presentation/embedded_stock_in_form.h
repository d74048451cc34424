#pragma once

#include "core/services/stock_in_form_builder.h"

#include <QWidget>

#include <memory>

namespace inventory {

class InventoryRepository;
class StockInCubit;

// The stock-in form with a holder of its own, provided to it from here and closed when this goes.
class EmbeddedStockInForm final : public QWidget {
    Q_OBJECT
public:
    EmbeddedStockInForm(std::shared_ptr<InventoryRepository> repository, QString productId,
                        std::function<void()> onRecorded, QWidget *parent = nullptr);
    ~EmbeddedStockInForm() override;

private:
    std::shared_ptr<StockInCubit> holder_;
};

// Builds the form above on the inventory repository.
class EmbeddedStockInFormBuilder final : public StockInFormBuilder {
public:
    explicit EmbeddedStockInFormBuilder(std::shared_ptr<InventoryRepository> repository)
        : repository_(std::move(repository)) {}

    QWidget *build(QString productId, std::function<void()> onRecorded, QWidget *parent) const override;

private:
    std::shared_ptr<InventoryRepository> repository_;
};

} // namespace inventory
