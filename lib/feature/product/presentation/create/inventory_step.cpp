#include "feature/product/presentation/create/inventory_step.h"

namespace product {

InventoryStep::InventoryStep(CreateStepCallbacks callbacks, QWidget *parent)
    : CreateStep(std::move(callbacks), parent) {}

void InventoryStep::render(const ProductCreateState &, const CreateFieldErrors &) {}

} // namespace product

#include "moc_inventory_step.cpp"
