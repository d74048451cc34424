#include "feature/product/presentation/create/shipping_step.h"

namespace product {

ShippingStep::ShippingStep(CreateStepCallbacks callbacks, QWidget *parent) : CreateStep(std::move(callbacks), parent) {}

void ShippingStep::render(const ProductCreateState &, const CreateFieldErrors &) {}

} // namespace product

#include "moc_shipping_step.cpp"
