#include "feature/product/presentation/create/basic_info_video_card.h"

namespace product {

BasicInfoVideoCard::BasicInfoVideoCard(CreateStepCallbacks callbacks, QWidget *parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {}

BasicInfoVideoCard::~BasicInfoVideoCard() = default;

void BasicInfoVideoCard::render(const ProductCreateState &, const CreateFieldErrors &) {}

} // namespace product

#include "moc_basic_info_video_card.cpp"
