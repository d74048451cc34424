#include "feature/product/presentation/create/additional_info_step.h"

namespace product {

AdditionalInfoStep::AdditionalInfoStep(CreateStepCallbacks callbacks, QWidget *parent)
    : CreateStep(std::move(callbacks), parent) {}

void AdditionalInfoStep::render(const ProductCreateState &, const CreateFieldErrors &) {}

} // namespace product

#include "moc_additional_info_step.cpp"
