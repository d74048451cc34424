#pragma once

// Stub until the step lands: an empty step.

#include "feature/product/presentation/create/create_step.h"

namespace product {

class AdditionalInfoStep final : public CreateStep {
    Q_OBJECT
public:
    explicit AdditionalInfoStep(CreateStepCallbacks callbacks, QWidget *parent = nullptr);
    void render(const ProductCreateState &state, const CreateFieldErrors &fieldErrors) override;
};

} // namespace product
