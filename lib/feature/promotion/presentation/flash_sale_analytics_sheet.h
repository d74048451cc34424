/*
 * Declares two QWidget sheets for flash sale analytics: one is opened with a sale's id, the other
 * with a FlashSaleAnalytics value its caller already has.
 */
#pragma once

#include "feature/promotion/domain/entities/flash_sale.h"

#include <QString>
#include <QWidget>

namespace promotion {

// stub
class FlashSaleAnalyticsLoaderSheet final : public QWidget {
    Q_OBJECT
public:
    explicit FlashSaleAnalyticsLoaderSheet(QString flashSaleId, QWidget *parent = nullptr);
};

// stub
class FlashSaleAnalyticsSheet final : public QWidget {
    Q_OBJECT
public:
    explicit FlashSaleAnalyticsSheet(FlashSaleAnalytics analytics, QWidget *parent = nullptr);
};

} // namespace promotion
