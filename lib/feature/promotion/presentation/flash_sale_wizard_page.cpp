#include "feature/promotion/presentation/flash_sale_wizard_page.h"

#include "feature/promotion/presentation/flash_sale_cubit.h"

namespace promotion {

// stub
FlashSaleWizardPage::FlashSaleWizardPage(std::shared_ptr<FlashSaleCubit>, std::optional<FlashSale>, QWidget *parent)
    : QWidget(parent) {}

void FlashSaleWizardPage::setClock(std::function<QDateTime()>) {}

} // namespace promotion

#include "moc_flash_sale_wizard_page.cpp"
