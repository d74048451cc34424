#pragma once

// The wizard's pricing card: either one selling, compare-at and cost price with coin payment
// options, or the variant editor when the product has variants.

#include "feature/product/presentation/create/create_step.h"

#include <QWidget>

namespace product {

class PricingCard final : public QWidget {
    Q_OBJECT
public:
    explicit PricingCard(CreateStepCallbacks callbacks, QWidget *parent = nullptr);
    ~PricingCard() override;

    void render(const ProductCreateState &state, const CreateFieldErrors &fieldErrors);

private:
    CreateStepCallbacks callbacks_;
};

} // namespace product
