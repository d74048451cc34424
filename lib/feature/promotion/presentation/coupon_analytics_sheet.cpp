#include "feature/promotion/presentation/coupon_analytics_sheet.h"

#include "core/i18n/i18n.h"

#include <QLabel>
#include <QVBoxLayout>

namespace promotion {

// Stands in until the sheet lands.
CouponAnalyticsSheet::CouponAnalyticsSheet(CouponAnalytics analytics, bool isDialog, QWidget *parent)
    : QWidget(parent), analytics_(std::move(analytics)), isDialog_(isDialog) {
    setObjectName(QStringLiteral("CouponAnalyticsSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(i18n(QStringLiteral("placeholder.comesLater")), this));
}

CouponAnalyticsSheet::~CouponAnalyticsSheet() = default;

} // namespace promotion

#include "moc_coupon_analytics_sheet.cpp"
