#include "feature/promotion/presentation/flash_sale_wizard_page.h"

#include "feature/promotion/presentation/flash_sale_cubit.h"

namespace promotion {

// stub
FlashSaleWizardPage::FlashSaleWizardPage(std::shared_ptr<FlashSaleCubit> cubit, std::optional<FlashSale> sale,
                                         QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), sale_(std::move(sale)) {
    setObjectName(QStringLiteral("FlashSaleWizardPage"));
}

void FlashSaleWizardPage::setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

} // namespace promotion

#include "moc_flash_sale_wizard_page.cpp"
