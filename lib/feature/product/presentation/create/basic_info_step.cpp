#include "feature/product/presentation/create/basic_info_step.h"

namespace product {

BasicInfoStep::BasicInfoStep(CreateStepCallbacks callbacks, QWidget *parent)
    : CreateStep(std::move(callbacks), parent) {}

void BasicInfoStep::render(const ProductCreateState &, const CreateFieldErrors &) {}

} // namespace product

#include "moc_basic_info_step.cpp"
