/*
 * Declares the bulk coupon form as a widget that sizes itself by width and can be driven from
 * outside as well as by clicks. Accessors expose the fields and buttons, while submit() and
 * pickDate() run the same steps that the submit button and the date fields trigger. The chosen
 * discount type and dates live in members here; the other inputs are read from their fields at
 * submission.
 */
#pragma once

#include <QDateTime>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class CustomTextField;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace promotion {

class CouponCubit;
class CouponDateField;
class DiscountTypeChoice;
struct CouponState;

// The form that generates many coupons at once; hands its request to the holder and closes.
// `isDialog`: shown in a dialog (all corners round) rather than a bottom sheet.
class BulkGenerateSheet final : public QWidget {
    Q_OBJECT
public:
    // The cubit is used at once, to listen and to read its state, so it must not be null.
    BulkGenerateSheet(std::shared_ptr<CouponCubit> cubit, bool isDialog, QWidget *parent = nullptr);
    ~BulkGenerateSheet() override;

    // "Now" for the date picker's days; the system clock unless set.
    void setClock(std::function<QDateTime()> now);

    bool isDialog() const { return isDialog_; }
    CustomTextField *nameField() const { return name_; }
    CustomTextField *prefixField() const { return prefix_; }
    CustomTextField *countField() const { return count_; }
    CustomTextField *amountField() const { return amount_; }
    CustomTextField *usageLimitField() const { return usageLimit_; }
    CustomTextField *perUserLimitField() const { return perUserLimit_; }
    CustomTextField *minOrderTotalField() const { return minOrderTotal_; }
    DiscountTypeChoice *discountTypeChoice() const { return discountType_; }
    CouponDateField *startField() const { return startField_; }
    CouponDateField *endField() const { return endField_; }
    QPushButton *optionalToggle() const { return optionalToggle_; }
    QWidget *optionalSection() const { return optionalBody_; }
    QPushButton *submitButton() const { return submit_; }
    QString submitText() const;
    std::optional<QDateTime> startDate() const { return startDate_; }
    std::optional<QDateTime> endDate() const { return endDate_; }

    void submit();
    // Suspends until the picker is answered. `start` selects which of the two dates is set.
    QCoro::Task<> pickDate(bool start);

    bool hasHeightForWidth() const override { return true; }
    // Includes topInset(), so a bottom sheet asks for more height than a dialog with the same
    // content.
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    CustomTextField *textField(const QString &labelKey, const QString &hintKey, const QString &name,
                               std::function<std::optional<QString>(const QString &)> check = {});
    void showDates();
    void showDiscountType();
    void onState(const CouponState &state);
    int topInset() const;  // room for the drag handle of a bottom sheet

    std::shared_ptr<CouponCubit> cubit_;
    bool isDialog_ = false;
    std::function<QDateTime()> now_;
    // Sent as the request's discount_type. The percent value also switches on the upper limit of
    // 100 in the amount check.
    QString discountTypeValue_ = QStringLiteral("percent");
    // Local midnight of the picked day; empty when none is chosen, and then not sent.
    std::optional<QDateTime> startDate_;
    std::optional<QDateTime> endDate_;

    // The widgets from here on are created in the constructor and belong to their Qt parents, so
    // the destructor deletes none of them.
    QScrollArea *scroll_ = nullptr;
    QWidget *content_ = nullptr;
    CustomTextField *name_ = nullptr;
    CustomTextField *prefix_ = nullptr;
    CustomTextField *count_ = nullptr;
    CustomTextField *amount_ = nullptr;
    CustomTextField *usageLimit_ = nullptr;
    CustomTextField *perUserLimit_ = nullptr;
    CustomTextField *minOrderTotal_ = nullptr;
    QLabel *amountMark_ = nullptr;
    DiscountTypeChoice *discountType_ = nullptr;
    CouponDateField *startField_ = nullptr;
    CouponDateField *endField_ = nullptr;
    QPushButton *optionalToggle_ = nullptr;
    QWidget *optionalBody_ = nullptr;
    QPushButton *submit_ = nullptr;
    // Shown in place of submitIcon_ while a submission runs.
    QWidget *submitSpinner_ = nullptr;
    QLabel *submitIcon_ = nullptr;
    QLabel *submitText_ = nullptr;
};

} // namespace promotion
