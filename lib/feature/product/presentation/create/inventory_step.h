#pragma once

// Stub until the step lands: an empty step.

#include "feature/product/presentation/create/create_step.h"

namespace product {

class InventoryStep final : public CreateStep {
    Q_OBJECT
public:
    explicit InventoryStep(CreateStepCallbacks callbacks, QWidget *parent = nullptr);
    void render(const ProductCreateState &state, const CreateFieldErrors &fieldErrors) override;
};

} // namespace product
