#pragma once

// Step 0 of the edit wizard: name, SKU (shown only), barcode, HS code, primary category, brand,
// status and the two descriptions. The texts start from the edit data once; the category, the
// brand and the status follow every state. Where the edit data names no brand, the product's
// saved brand is shown.

#include "feature/brand/domain/brand.h"
#include "feature/category/domain/category_model.h"
#include "feature/product/presentation/edit/edit_step.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace product {

class CField;
class CTextAreaField;
class PrimaryCategorySelector;
class StatusChipSelector;

class BasicInfoEditStep final : public EditStep {
    Q_OBJECT
public:
    BasicInfoEditStep(EditStepContext context, const Json &editData, QWidget *parent = nullptr);

    void render(const Json &editData) override;

    // The product's saved brand as a brand record, or none when it has no brand.
    static std::optional<brand::Brand> savedBrand(const Product &product);

    // What the controls do; public for keyboard use and tests.
    void pickBrand();
    void clearBrand();
    void scanBarcode();

    const std::optional<brand::Brand> &shownBrand() const { return shownBrand_; }
    CField *nameField() const { return name_; }
    CField *skuField() const { return sku_; }
    CField *barcodeField() const { return barcode_; }
    QToolButton *scanButton() const { return scan_; }
    CField *hsCodeField() const { return hsCode_; }
    PrimaryCategorySelector *categorySelector() const { return category_; }
    QPushButton *brandField() const { return brandBox_; }
    QPushButton *brandClear() const { return brandClear_; }
    QString brandText() const;
    // The logo picture while the shown brand has a logo address, else null.
    QWidget *brandLogo() const;
    StatusChipSelector *statusChips() const { return status_; }
    CTextAreaField *shortDescriptionField() const { return shortDescription_; }
    CTextAreaField *descriptionField() const { return description_; }

private:
    QCoro::Task<> chooseBrand();
    QCoro::Task<> scanCode();
    void chooseCategory(const std::optional<category::CategoryModel> &chosen);
    void showBrand(const std::optional<brand::Brand> &brand);

    std::optional<brand::Brand> savedBrand_;
    std::optional<category::CategoryModel> savedCategory_;
    std::optional<brand::Brand> shownBrand_;
    bool categoryMissing_ = false;
    bool choosingBrand_ = false;
    bool scanning_ = false;

    CField *name_ = nullptr;
    CField *sku_ = nullptr;
    CField *barcode_ = nullptr;
    QToolButton *scan_ = nullptr;
    CField *hsCode_ = nullptr;
    PrimaryCategorySelector *category_ = nullptr;
    QPushButton *brandBox_ = nullptr;
    QPushButton *brandClear_ = nullptr;
    QPointer<QWidget> brandMark_;
    QLabel *brandName_ = nullptr;
    StatusChipSelector *status_ = nullptr;
    CTextAreaField *shortDescription_ = nullptr;
    CTextAreaField *description_ = nullptr;
};

} // namespace product
