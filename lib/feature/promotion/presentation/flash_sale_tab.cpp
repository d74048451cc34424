#include "feature/promotion/presentation/flash_sale_tab.h"

#include "feature/promotion/presentation/flash_sale_cubit.h"

namespace promotion {

// stub
FlashSaleTab::FlashSaleTab(std::shared_ptr<FlashSaleCubit> cubit, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("FlashSaleTab"));
}

void FlashSaleTab::setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

} // namespace promotion

#include "moc_flash_sale_tab.cpp"
