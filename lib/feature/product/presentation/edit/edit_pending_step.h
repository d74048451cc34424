#pragma once

#include "feature/product/presentation/edit/edit_step.h"

namespace product {

// A step whose editor comes in a later version: its title and a note saying so.
EditStep *pendingEditStep(EditStepContext context, const QString &titleKey, QWidget *parent);

} // namespace product
