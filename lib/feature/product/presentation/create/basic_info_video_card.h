#pragma once

// The product video card of the wizard's first step: a video file or a link, checked before it is
// kept, uploaded with progress and shown as a tile once stored.

#include "feature/product/presentation/create/create_step.h"

#include <QWidget>

namespace product {

class BasicInfoVideoCard : public QWidget {
    Q_OBJECT
public:
    explicit BasicInfoVideoCard(CreateStepCallbacks callbacks, QWidget *parent = nullptr);
    ~BasicInfoVideoCard() override;

    void render(const ProductCreateState &state, const CreateFieldErrors &fieldErrors);

private:
    CreateStepCallbacks callbacks_;
};

} // namespace product
