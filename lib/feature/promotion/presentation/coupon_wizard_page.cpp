#include "feature/promotion/presentation/coupon_wizard_page.h"

#include "core/i18n/i18n.h"
#include "feature/promotion/presentation/coupon_cubit.h"

#include <QLabel>
#include <QVBoxLayout>

namespace promotion {

// Stands in until the form lands.
CouponWizardPage::CouponWizardPage(std::shared_ptr<CouponCubit> cubit, std::optional<Coupon> coupon, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), coupon_(std::move(coupon)) {
    setObjectName(QStringLiteral("CouponWizardPage"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(i18n(QStringLiteral("placeholder.comesLater")), this));
}

CouponWizardPage::~CouponWizardPage() = default;

} // namespace promotion

#include "moc_coupon_wizard_page.cpp"
