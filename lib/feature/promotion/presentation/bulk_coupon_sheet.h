#pragma once

#include <QWidget>

#include <memory>

namespace promotion {

class CouponCubit;

// The form that generates many coupons at once; hands its request to the holder and closes.
// `isDialog`: shown in a dialog (all corners round) rather than a bottom sheet.
class BulkGenerateSheet final : public QWidget {
    Q_OBJECT
public:
    BulkGenerateSheet(std::shared_ptr<CouponCubit> cubit, bool isDialog, QWidget *parent = nullptr);
    ~BulkGenerateSheet() override;

private:
    std::shared_ptr<CouponCubit> cubit_;
    bool isDialog_ = false;
};

} // namespace promotion
