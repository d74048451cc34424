#include "feature/promotion/presentation/flash_sale_analytics_sheet.h"

namespace promotion {

// stub
FlashSaleAnalyticsLoaderSheet::FlashSaleAnalyticsLoaderSheet(QString, QWidget *parent) : QWidget(parent) {}

// stub
FlashSaleAnalyticsSheet::FlashSaleAnalyticsSheet(FlashSaleAnalytics, QWidget *parent) : QWidget(parent) {}

} // namespace promotion

#include "moc_flash_sale_analytics_sheet.cpp"
