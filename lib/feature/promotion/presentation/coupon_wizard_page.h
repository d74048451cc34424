#pragma once

#include "feature/promotion/domain/entities/coupon.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace promotion {

class CouponCubit;

// The one form page that creates a coupon (no coupon given) or edits the given one. It sends
// through the opener's holder and closes itself after a save.
class CouponWizardPage final : public QWidget {
    Q_OBJECT
public:
    CouponWizardPage(std::shared_ptr<CouponCubit> cubit, std::optional<Coupon> coupon, QWidget *parent = nullptr);
    ~CouponWizardPage() override;

private:
    std::shared_ptr<CouponCubit> cubit_;
    std::optional<Coupon> coupon_;
};

} // namespace promotion
