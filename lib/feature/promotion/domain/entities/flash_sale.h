#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace promotion {

enum class FlashSaleStatus { scheduled, active, ended, cancelled };

// "FlashSaleStatus.scheduled"
QString toString(FlashSaleStatus status);

// A flash sale of one product.
struct FlashSale {
    QString id;                            // empty when none
    QString productId;                     // empty when none
    QString productName;                   // empty when the answer carried no readable product
    std::optional<QString> storeId;        // none when the answer's store id is blank
    double originalPrice = 0.0;
    double salePrice = 0.0;
    double discountPercentage = 0.0;
    QDateTime startAt;
    QDateTime endAt;
    FlashSaleStatus status = FlashSaleStatus::scheduled;
    qint64 quantityLimit = 0;
    qint64 quantitySold = 0;
    std::optional<qint64> boostPriority;   // none when the sale is not boosted
    std::optional<QDateTime> boostedUntil;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    bool operator==(const FlashSale &) const = default;
};

// The percentage off that `salePrice` is of `originalPrice`, to one decimal (ties away from
// zero): 0.99 against 1.30 is 23.8. None without an original price or for a sale price below 0
// or above it.
std::optional<double> flashSaleDiscountFor(double originalPrice, double salePrice);
// The price `percent` off `originalPrice`, to the cent (ties away from zero).
double flashSalePriceFor(double originalPrice, double percent);

// The figures of one flash sale.
struct FlashSaleAnalytics {
    QString flashSaleId;
    QString storeId;                       // empty when absent
    QString productId;
    QString productName;
    FlashSaleStatus status = FlashSaleStatus::scheduled;
    QDateTime startAt;
    QDateTime endAt;
    double originalPrice = 0.0;
    double salePrice = 0.0;
    qint64 quantityLimit = 0;
    qint64 quantitySold = 0;
    qint64 remainingQty = 0;
    double revenueEstimate = 0.0;
    std::optional<qint64> boostPriority;
    std::optional<QDateTime> boostedUntil;

    bool operator==(const FlashSaleAnalytics &) const = default;
};

} // namespace promotion
