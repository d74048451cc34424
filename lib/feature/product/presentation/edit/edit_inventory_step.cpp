// Stock settings and the variant manager come with the variant editor; until then the step says so.
#include "feature/product/presentation/edit/edit_pending_step.h"

namespace product {

EditStep *createInventoryEditStep(EditStepContext context, const Json &, QWidget *parent) {
    return pendingEditStep(std::move(context), QStringLiteral("product.edit.steps.inventory"), parent);
}

} // namespace product
