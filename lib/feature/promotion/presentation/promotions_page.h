#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class CustomAppBar;
class PermissionGuard;
class QPushButton;

namespace promotion {

class CouponCubit;
class CouponTab;

// The seller's promotions: the coupon tab under a title bar, and an add button for users who
// may manage coupons. The page owns the one coupon holder of the screen and closes it when it goes.
class PromotionsPage final : public QWidget {
    Q_OBJECT
public:
    explicit PromotionsPage(QWidget *parent = nullptr);
    ~PromotionsPage() override;

    const std::shared_ptr<CouponCubit> &couponCubit() const { return cubit_; }
    CouponTab *couponTab() const { return tab_; }
    CustomAppBar *appBar() const { return bar_; }
    QPushButton *addButton() const { return add_; }
    PermissionGuard *addGuard() const { return guard_; }

    // Pushes the coupon wizard in create mode and, once its route has closed with the page still
    // there, reloads the coupons from page 1.
    QCoro::Task<> openCouponWizard();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeAddButton();

    std::shared_ptr<CouponCubit> cubit_;
    CustomAppBar *bar_ = nullptr;
    CouponTab *tab_ = nullptr;
    QPushButton *add_ = nullptr;
    PermissionGuard *guard_ = nullptr;
};

} // namespace promotion
