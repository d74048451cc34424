#include "feature/promotion/presentation/flash_sale_boost_sheet.h"

#include "feature/promotion/presentation/flash_sale_cubit.h"

namespace promotion {

// stub
BoostSheet::BoostSheet(std::shared_ptr<FlashSaleCubit>, QString, bool, QWidget *parent) : QWidget(parent) {}

} // namespace promotion

#include "moc_flash_sale_boost_sheet.cpp"
