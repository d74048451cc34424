#pragma once

#include "feature/promotion/domain/entities/flash_sale.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class CustomTextField;
class JsonValue;
class PrimaryElevatedButton;
class QLabel;
class QPushButton;
class QVariantAnimation;

namespace inventory {
class ProductPickerWidget;
}
namespace product {
struct Product;
}

namespace promotion {

class CouponDateField;
class CouponErrorBanner;
class FlashSaleCubit;
struct FlashSaleState;

// What the seller has entered, as the two steps hold it.
struct FlashSaleWizardValues {
    QString productId;
    QString salePrice;
    QString discountPercentage;
    QString quantityLimit;
    QDateTime start;
    QDateTime end;
    bool operator==(const FlashSaleWizardValues &) const = default;
};

// The two-step page that schedules a flash sale on one product (no sale given) or edits the given
// one: product and price terms first, then the schedule with a summary. It sends through the
// opener's holder and closes itself after a save.
class FlashSaleWizardPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxBodyWidth = 900;
    static constexpr int kTabletBodyWidth = 720;
    static constexpr int kFadeMs = 280;
    // The quick-duration chips, in hours from the start.
    static constexpr int kQuickHours[] = {2, 4, 8, 24};

    FlashSaleWizardPage(std::shared_ptr<FlashSaleCubit> cubit, std::optional<FlashSale> sale, QWidget *parent = nullptr);
    ~FlashSaleWizardPage() override;

    // "Now" for the default schedule of a new sale and the first day the date picker offers; the
    // system clock unless set. Set before the seller picks a moment: a new sale's default start
    // and end count again from it.
    void setClock(std::function<QDateTime()> now);

    // The values a page opens with: the sale's, or empty texts with a start 30 minutes and an end
    // 2 hours 30 minutes after `now`, seconds kept.
    static FlashSaleWizardValues initialValues(const std::optional<FlashSale> &sale, const QDateTime &now);
    // The translation key of the first step-1 check that fails (product, sale price, a sale
    // price above `productPrice` when it is known, quantity limit, discount), or none.
    static std::optional<QString> stepOneProblem(const FlashSaleWizardValues &values,
                                                 std::optional<double> productPrice = std::nullopt);
    // The create or update body: product_id, sale_price, discount_percentage, start_at, end_at and
    // quantity_limit, in that order; the amounts as reals, the moments as UTC text.
    static JsonValue requestBody(const FlashSaleWizardValues &values);
    // The end after a new start: kept unless it lies before the start, then the start plus 2 hours.
    static QDateTime endForStart(const QDateTime &start, const QDateTime &end);
    static QDateTime quickEnd(const QDateTime &start, int hours);
    // "MMM d, yyyy  HH:mm" on the local clock, in the interface language.
    static QString momentText(const QDateTime &moment);
    // A percentage as the discount field shows it: one decimal at most ("23.8", "50").
    static QString percentText(double percent);

    bool isEdit() const { return sale_.has_value(); }
    int currentStep() const { return step_; }
    FlashSaleWizardValues values() const;
    // The product the picker reported last, or null.
    const product::Product *selectedProduct() const { return product_.get(); }
    // The price the sale is held to: the chosen product's, else the edited sale's own original
    // price while its product is still the one shown; none without a product.
    std::optional<double> productPrice() const;
    std::optional<QString> errorMessage() const { return error_; }

    inventory::ProductPickerWidget *productPicker() const { return picker_; }
    CustomTextField *salePriceField() const { return salePrice_; }
    CustomTextField *discountField() const { return discount_; }
    CustomTextField *quantityLimitField() const { return quantityLimit_; }
    CouponDateField *startTile() const { return startTile_; }
    CouponDateField *endTile() const { return endTile_; }
    QPushButton *quickChip(int hours) const;
    QPushButton *backButton() const { return back_; }
    PrimaryElevatedButton *primaryButton() const { return primary_; }
    CouponErrorBanner *banner() const { return banner_; }
    QWidget *body() const { return frame_; }
    // The summary's value texts, row by row: product, sale price, discount, quantity, duration.
    QStringList summaryValues() const;
    // The change of step still cross-fading.
    bool isFading() const;

    void goForward();
    void goBack();
    QCoro::Task<> pickMoment(bool start);
    void applyQuickDuration(int hours);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildStepOne();
    QWidget *buildStepTwo();
    QWidget *buildBottomBar();
    void showStep(int step);
    void showMoments();
    void showSummary();
    void setError(std::optional<QString> message);
    void onProductChanged(const std::optional<product::Product> &product);
    // The field the seller typed into last sets the other one from the product's price.
    void followTyped();
    void submit();
    void onState(const FlashSaleState &state);
    void applyWidth();
    void closePage();

    std::shared_ptr<FlashSaleCubit> cubit_;
    std::optional<FlashSale> sale_;
    std::function<QDateTime()> now_;
    int step_ = 0;
    QString productId_;
    std::shared_ptr<const product::Product> product_;
    QDateTime start_;
    QDateTime end_;
    bool momentPicked_ = false;
    enum class Typed { none, price, discount };
    Typed lastTyped_ = Typed::none;
    std::optional<QString> error_;
    bool awaitingSave_ = false;
    bool done_ = false;

    QWidget *indicator_ = nullptr;
    QWidget *frame_ = nullptr;
    QWidget *steps_[2] = {nullptr, nullptr};
    QWidget *barFrame_ = nullptr;
    QLabel *leaving_ = nullptr;
    QVariantAnimation *fade_ = nullptr;
    CouponErrorBanner *banner_ = nullptr;
    inventory::ProductPickerWidget *picker_ = nullptr;
    CustomTextField *salePrice_ = nullptr;
    CustomTextField *discount_ = nullptr;
    CustomTextField *quantityLimit_ = nullptr;
    CouponDateField *startTile_ = nullptr;
    CouponDateField *endTile_ = nullptr;
    QList<QPushButton *> chips_;
    QList<QLabel *> summary_;
    QPushButton *back_ = nullptr;
    PrimaryElevatedButton *primary_ = nullptr;
};

} // namespace promotion
