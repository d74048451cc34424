#include "feature/product/presentation/create/pricing_card.h"

namespace product {

PricingCard::PricingCard(CreateStepCallbacks callbacks, QWidget *parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {}

PricingCard::~PricingCard() = default;

void PricingCard::render(const ProductCreateState &, const CreateFieldErrors &) {}

} // namespace product

#include "moc_pricing_card.cpp"
