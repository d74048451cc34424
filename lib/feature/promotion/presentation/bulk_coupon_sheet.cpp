#include "feature/promotion/presentation/bulk_coupon_sheet.h"

#include "core/i18n/i18n.h"
#include "feature/promotion/presentation/coupon_cubit.h"

#include <QLabel>
#include <QVBoxLayout>

namespace promotion {

// Stands in until the form lands.
BulkGenerateSheet::BulkGenerateSheet(std::shared_ptr<CouponCubit> cubit, bool isDialog, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), isDialog_(isDialog) {
    setObjectName(QStringLiteral("BulkGenerateSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(i18n(QStringLiteral("placeholder.comesLater")), this));
}

BulkGenerateSheet::~BulkGenerateSheet() = default;

} // namespace promotion

#include "moc_bulk_coupon_sheet.cpp"
