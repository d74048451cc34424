#include "feature/product/presentation/create/review_step.h"

namespace product {

ReviewStep::ReviewStep(CreateStepCallbacks callbacks, QWidget *parent) : CreateStep(std::move(callbacks), parent) {}

void ReviewStep::render(const ProductCreateState &, const CreateFieldErrors &) {}

} // namespace product

#include "moc_review_step.cpp"
