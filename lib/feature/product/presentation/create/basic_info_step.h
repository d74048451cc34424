#pragma once

// Step 0 of the creation wizard: the analysis photo, the product's identity, category, brand,
// details, images, video and price, in one column of cards that the wizard page scrolls. It keeps
// no wizard data: it is drawn from each state and reports every edit as one key and value.

#include "feature/brand/domain/brand.h"
#include "feature/category/domain/category_model.h"
#include "feature/product/presentation/create/create_step.h"

#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace product {

class AnalysisPhotoCard;
class BasicInfoImagesCard;
class BasicInfoVideoCard;
class CField;
class CTextAreaField;
class PricingCard;
class PrimaryCategorySelector;

// The brand box: a tap hint, or a check mark and the brand's name. The whole box is the target.
class BrandPickerField final : public QPushButton {
    Q_OBJECT
public:
    explicit BrandPickerField(std::function<void()> onTap, QWidget *parent = nullptr);
    void setBrand(const std::optional<brand::Brand> &brand);
    QString shownText() const;

private:
    void refresh();

    std::function<void()> onTap_;
    QLabel *check_ = nullptr;
    QLabel *text_ = nullptr;
    std::optional<brand::Brand> brand_;
};

// The barcode, typed or scanned. A scanned code replaces the text and is reported at once.
class BarcodeField final : public QWidget {
    Q_OBJECT
public:
    using Scan = std::function<QCoro::Task<std::optional<QString>>(QWidget *context)>;

    // `scan` defaults to the camera scanner page.
    BarcodeField(QString barcode, std::function<void(const QString &)> onChanged, Scan scan = {},
                 QWidget *parent = nullptr);

    // The parent's value; taken whenever it differs from the text, also while focused.
    void setBarcode(const QString &barcode);
    QString text() const;
    QLineEdit *lineEdit() const { return edit_; }
    QToolButton *scanButton() const { return scan_; }

private:
    QCoro::Task<> scanCode();

    std::function<void(const QString &)> onChanged_;
    Scan scanner_;
    QLineEdit *edit_ = nullptr;
    QToolButton *scan_ = nullptr;
    bool scanning_ = false;
};

class BasicInfoStep final : public CreateStep {
    Q_OBJECT
public:
    explicit BasicInfoStep(CreateStepCallbacks callbacks, QWidget *parent = nullptr);

    void render(const ProductCreateState &state, const CreateFieldErrors &fieldErrors) override;

    // The chosen category and brand as the data holds them; none when absent or unreadable.
    static std::optional<category::CategoryModel> selectedCategory(const Json &data);
    static std::optional<brand::Brand> selectedBrand(const Json &data);

    // What the brand field does on a tap: opens the brand sheet and writes a returned brand.
    void pickBrand();
    void clearBrand();

    AnalysisPhotoCard *photoCard() const { return photo_; }
    CField *nameField() const { return name_; }
    CField *skuField() const { return sku_; }
    BarcodeField *barcodeField() const { return barcode_; }
    CField *hsCodeField() const { return hsCode_; }
    PrimaryCategorySelector *categorySelector() const { return category_; }
    BrandPickerField *brandField() const { return brand_; }
    QPushButton *brandClear() const { return brandClear_; }
    CField *unitField() const { return unit_; }
    CTextAreaField *shortDescriptionField() const { return shortDescription_; }
    CTextAreaField *descriptionField() const { return description_; }
    BasicInfoImagesCard *imagesCard() const { return images_; }
    BasicInfoVideoCard *videoCard() const { return video_; }
    PricingCard *pricingCard() const { return pricing_; }

private:
    QCoro::Task<> chooseBrand();
    void update(const QString &key, const Json &value);

    AnalysisPhotoCard *photo_ = nullptr;
    CField *name_ = nullptr;
    CField *sku_ = nullptr;
    BarcodeField *barcode_ = nullptr;
    CField *hsCode_ = nullptr;
    PrimaryCategorySelector *category_ = nullptr;
    BrandPickerField *brand_ = nullptr;
    QPushButton *brandClear_ = nullptr;
    CField *unit_ = nullptr;
    CTextAreaField *shortDescription_ = nullptr;
    CTextAreaField *description_ = nullptr;
    BasicInfoImagesCard *images_ = nullptr;
    BasicInfoVideoCard *video_ = nullptr;
    PricingCard *pricing_ = nullptr;
    std::optional<brand::Brand> shownBrand_;
    bool choosingBrand_ = false;
};

} // namespace product
