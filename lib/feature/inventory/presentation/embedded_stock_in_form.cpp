/*
 * Puts a StockInForm into a widget that brings its own StockInCubit, so other features can embed
 * it knowing just the repository. The cubit is provided on this widget before the form is created,
 * because the form looks it up through its parents.
 */
#include "feature/inventory/presentation/embedded_stock_in_form.h"

#include "core/widgets/holder_scope.h"
#include "feature/inventory/domain/inventory_repository.h"
#include "feature/inventory/presentation/stock_in_form.h"
#include "feature/inventory/presentation/stock_move_cubits.h"

#include <QVBoxLayout>

namespace inventory {

EmbeddedStockInForm::EmbeddedStockInForm(std::shared_ptr<InventoryRepository> repository, QString productId,
                                         std::function<void()> onRecorded, QWidget *parent)
    : QWidget(parent), holder_(std::make_shared<StockInCubit>(std::move(repository))) {
    // The form finds the holder through its parents.
    HolderScope::provide(this, holder_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new StockInForm(std::nullopt, std::move(productId), true,
                                      [onRecorded = std::move(onRecorded)](const std::optional<InventoryItem> &) {
                                          // The recorded item is dropped, as the host is told just
                                          // that something was recorded; an empty callback is
                                          // allowed.
                                          if (onRecorded) onRecorded();
                                      },
                                      this));
}

// Closed explicitly because others may share the holder. The form is a child and is deleted after
// this body, so it still exists while the holder closes.
EmbeddedStockInForm::~EmbeddedStockInForm() { holder_->close(); }

QWidget *EmbeddedStockInFormBuilder::build(QString productId, std::function<void()> onRecorded, QWidget *parent) const {
    // The repository pointer is copied, not moved, so one builder can make several forms.
    return new EmbeddedStockInForm(repository_, std::move(productId), std::move(onRecorded), parent);
}

} // namespace inventory

#include "moc_embedded_stock_in_form.cpp"
