/*
 * Keeps the coupon form's state between its events: the typed fields, the chosen discount type,
 * the two optional dates and the flags around a save. One optional coupon decides between creating
 * and editing, and the accessors hand out the live widgets and values rather than copies of a form
 * model. Picking a date runs as a coroutine, while submitting and generating a code are plain
 * calls.
 */
#pragma once

#include "feature/promotion/domain/entities/coupon.h"

#include <QDateTime>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class CustomTextField;
class PrimaryElevatedButton;
class QLabel;
class QPushButton;
class QRandomGenerator;
class QToolButton;

namespace promotion {

class CouponCubit;
class CouponDateField;
class CouponErrorBanner;
class CouponFieldLabel;
class DiscountTypeChoice;
struct CouponState;

// The one form page that creates a coupon (no coupon given) or edits the given one. It sends
// through the opener's holder and closes itself after a save.
class CouponWizardPage final : public QWidget {
    Q_OBJECT
public:
    // The alphabet below has 24 letters and 8 digits, so 32 characters over 8 places give 32^8
    // codes, about 1.1 trillion.
    static constexpr int kCodeLength = 8;
    // The letters without I and O, and the digits 2 to 9.
    static constexpr const char *kCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    static constexpr int kMaxBodyWidth = 900;

    // The page takes a share of the cubit, which therefore stays alive at least as long as the
    // page holds it. Passing std::nullopt as the coupon selects creating.
    CouponWizardPage(std::shared_ptr<CouponCubit> cubit, std::optional<Coupon> coupon, QWidget *parent = nullptr);
    ~CouponWizardPage() override;

    // Eight characters of the alphabet, each drawn uniformly from `random`.
    static QString codeFrom(QRandomGenerator &random);

    // "Now" for the date picker's days; the system clock unless set.
    void setClock(std::function<QDateTime()> now);

    // The mode is read from coupon_ itself, so there is no second flag to keep in step with it.
    bool isEdit() const { return coupon_.has_value(); }
    CustomTextField *nameField() const { return name_; }
    CustomTextField *codeField() const { return code_; }
    CustomTextField *amountField() const { return amount_; }
    CustomTextField *minOrderTotalField() const { return minOrderTotal_; }
    CustomTextField *usageLimitField() const { return usageLimit_; }
    CustomTextField *perUserLimitField() const { return perUserLimit_; }
    QToolButton *generateButton() const { return generate_; }
    DiscountTypeChoice *discountTypeChoice() const { return discountType_; }
    // Not inline like its neighbours: CouponFieldLabel is only forward declared here, and its
    // pointer can't be converted to QLabel * until the full type is known.
    QLabel *amountLabel() const;
    CouponDateField *startField() const { return startField_; }
    CouponDateField *endField() const { return endField_; }
    QPushButton *optionalToggle() const { return optionalToggle_; }
    QWidget *optionalSection() const { return optionalBody_; }
    QLabel *optionalSummary() const { return optionalSummary_; }
    PrimaryElevatedButton *submitButton() const { return submit_; }
    QWidget *body() const { return frame_; }
    QString discountType() const { return discountTypeValue_; }
    std::optional<QDateTime> startDate() const { return startDate_; }
    std::optional<QDateTime> endDate() const { return endDate_; }
    std::optional<QString> errorMessage() const { return error_; }

    void submit();
    void generateCode();
    // True picks for the start date, false for the end date. The call can return before the task
    // has finished, so await the task before relying on the result.
    QCoro::Task<> pickDate(bool start);

private:
    QWidget *buildDetailsCard();
    QWidget *buildDiscountCard();
    QWidget *buildValidityCard();
    QWidget *buildOptionalCard();
    void setError(std::optional<QString> message);
    void setOptionalShown(bool shown);
    void showDiscountType();
    void showDates();
    void onState(const CouponState &state);
    void closePage();

    std::shared_ptr<CouponCubit> cubit_;
    std::optional<Coupon> coupon_;
    // Calling an empty std::function throws std::bad_function_call, so this must hold a callable
    // before it is first used.
    std::function<QDateTime()> now_;
    // Kept as a string rather than an enum; "percent" is the value until another one is assigned.
    QString discountTypeValue_ = QStringLiteral("percent");
    // An empty optional means that no date is set, which differs from a QDateTime that is present
    // but invalid.
    std::optional<QDateTime> startDate_;
    std::optional<QDateTime> endDate_;
    bool optionalShown_ = false;
    std::optional<QString> error_;
    bool awaitingSave_ = false;
    bool done_ = false;

    // These pointers start as null and the accessors return them unchecked, so a caller gets null
    // for a widget that has not been built yet.
    QWidget *frame_ = nullptr;
    CustomTextField *name_ = nullptr;
    CustomTextField *code_ = nullptr;
    CustomTextField *amount_ = nullptr;
    CustomTextField *minOrderTotal_ = nullptr;
    CustomTextField *usageLimit_ = nullptr;
    CustomTextField *perUserLimit_ = nullptr;
    QToolButton *generate_ = nullptr;
    DiscountTypeChoice *discountType_ = nullptr;
    CouponFieldLabel *amountLabel_ = nullptr;
    CouponDateField *startField_ = nullptr;
    CouponDateField *endField_ = nullptr;
    QPushButton *optionalToggle_ = nullptr;
    QWidget *optionalBody_ = nullptr;
    QLabel *optionalSummary_ = nullptr;
    CouponErrorBanner *banner_ = nullptr;
    PrimaryElevatedButton *submit_ = nullptr;
};

} // namespace promotion
