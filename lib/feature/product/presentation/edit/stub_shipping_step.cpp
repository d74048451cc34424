// Stands in until the step lands; the file goes when it does.
#include "feature/product/presentation/edit/edit_pending_step.h"

namespace product {

EditStep *createShippingEditStep(EditStepContext context, const Json &, QWidget *parent) {
    return pendingEditStep(std::move(context), QStringLiteral("product.edit.steps.shipping"), parent);
}

} // namespace product
