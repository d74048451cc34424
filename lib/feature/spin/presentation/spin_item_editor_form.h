#pragma once

#include "feature/spin/domain/spin_records.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class CustomTextField;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace spin {

// Whole numbers as their digits (10.0 gives "10"), others in their shortest decimal form.
QString spinNumberText(double value);
// "" for none or 0, else spinNumberText.
QString spinMoneyText(std::optional<double> amount);

// The slice form inside SpinItemEditorSheet: it edits its own copy of the item and sends nothing
// but a picked picture, which is uploaded at once. Every structural change (type, kind, colour,
// switches, picture, categories, expiry chips) rebuilds the form; typing changes the item and
// the coupon preview only.
class SpinItemEditorForm final : public QWidget {
    Q_OBJECT
public:
    // `onDone` gets the edited item on Save and none on Cancel.
    SpinItemEditorForm(bool isNew, SpinItemData item, bool inSheet,
                       std::function<void(std::optional<SpinItemData>)> onDone, QWidget *parent = nullptr);

    const SpinItemData &item() const { return it_; }
    bool isUploading() const { return uploading_; }
    QString daysText() const { return daysText_; }

    // The controls as built now (rebuilt with the form; null when not shown).
    CustomTextField *labelEnField() const { return labelEn_; }
    CustomTextField *labelKmField() const { return labelKm_; }
    QComboBox *typeList() const { return type_; }
    CustomTextField *valueField() const { return value_; }
    CustomTextField *weightField() const { return weight_; }
    QList<QPushButton *> colourCircles() const { return colours_; }
    QPushButton *imageTile() const { return imageTile_; }
    QPushButton *uploadButton() const { return upload_; }
    QPushButton *removeImageButton() const { return removeImage_; }
    QCheckBox *jackpotSwitch() const { return jackpot_; }
    QCheckBox *enabledSwitch() const { return enabled_; }
    QPushButton *saveButton() const { return save_; }
    QPushButton *cancelButton() const { return cancel_; }
    QWidget *dragHandle() const { return handle_; }
    QScrollArea *scrollArea() const { return scroll_; }
    // The coupon section's controls.
    QWidget *couponSection() const { return coupon_; }
    QList<QPushButton *> kindSegments() const { return kinds_; }
    CustomTextField *discountValueField() const { return discountValue_; }
    CustomTextField *minOrderField() const { return minOrder_; }
    CustomTextField *maxDiscountField() const { return maxDiscount_; }
    QList<QPushButton *> expiryChips() const { return expiryChips_; }
    CustomTextField *daysField() const { return days_; }
    CustomTextField *codePrefixField() const { return codePrefix_; }
    QList<QPushButton *> categoryChips() const { return categoryChips_; }
    QPushButton *categoriesButton() const { return categories_; }
    QWidget *preview() const { return preview_; }
    QLabel *previewBig() const { return previewBig_; }
    QLabel *previewName() const { return previewName_; }
    QLabel *previewMin() const { return previewMin_; }
    QLabel *previewExpiry() const { return previewExpiry_; }

    // The type list's choice; runs the coupon upkeep and rebuilds.
    void changeType(const QString &type);
    // Opens the category picker with the current choice.
    QCoro::Task<> pickCategories();
    QCoro::Task<> pickAndUpload();

private:
    void rebuild();
    QWidget *buildImageField();
    QWidget *buildCouponSection();
    QWidget *buildCategoryPicker();
    QWidget *buildPreview();
    void refreshPreview();
    void refreshExpiryChips();
    void ensureCouponConfig();
    void syncValueFromCoupon();
    void removeImage();
    void finish(std::optional<SpinItemData> result);

    SpinItemData it_;
    bool isNew_;
    bool inSheet_;
    bool uploading_ = false;
    QString daysText_;
    std::function<void(std::optional<SpinItemData>)> onDone_;

    QScrollArea *scroll_ = nullptr;
    QWidget *body_ = nullptr;
    CustomTextField *labelEn_ = nullptr;
    CustomTextField *labelKm_ = nullptr;
    QComboBox *type_ = nullptr;
    CustomTextField *value_ = nullptr;
    CustomTextField *weight_ = nullptr;
    QList<QPushButton *> colours_;
    QPushButton *imageTile_ = nullptr;
    QPushButton *upload_ = nullptr;
    QPushButton *removeImage_ = nullptr;
    QCheckBox *jackpot_ = nullptr;
    QCheckBox *enabled_ = nullptr;
    QPushButton *save_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QWidget *handle_ = nullptr;
    QWidget *coupon_ = nullptr;
    QList<QPushButton *> kinds_;
    CustomTextField *discountValue_ = nullptr;
    CustomTextField *minOrder_ = nullptr;
    CustomTextField *maxDiscount_ = nullptr;
    QList<QPushButton *> expiryChips_;
    CustomTextField *days_ = nullptr;
    CustomTextField *codePrefix_ = nullptr;
    QList<QPushButton *> categoryChips_;
    QPushButton *categories_ = nullptr;
    QWidget *preview_ = nullptr;
    QWidget *previewBlock_ = nullptr;
    QLabel *previewBig_ = nullptr;
    QLabel *previewUnder_ = nullptr;
    QLabel *previewBadge_ = nullptr;
    QLabel *previewName_ = nullptr;
    QLabel *previewMin_ = nullptr;
    QLabel *previewExpiry_ = nullptr;
};

} // namespace spin
