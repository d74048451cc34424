#pragma once

// The sheet that adds one variant or edits one. A variant the server already has, edited with a
// product id and a repository, is saved here and answered as the server returned it; otherwise
// the sheet only answers what was typed and the variant list does the rest.

#include "core/widgets/source_picker_sheet.h"
#include "feature/product/data/variant_edit_model.h"
#include "feature/product/presentation/price_input.h"
#include "shared/picked_file.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class MediaPicker;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace product {

class CField;
class CreateSwitch;
class ProductRepository;

// What the sheet picks and scans with; empty members take the system's.
struct VariantSheetServices {
    std::shared_ptr<MediaPicker> picker;
    std::function<QCoro::Task<std::optional<QString>>(QWidget *context)> scan;
};

class EditVariantSheet final : public QWidget {
    Q_OBJECT
public:
    // The largest picture taken, in bytes.
    static constexpr qint64 kMaxImageBytes = 5 * 1024 * 1024;
    static const QStringList &presetNames();

    // Opens the sheet over `context`'s window; the variant as entered or saved, or nothing when
    // the sheet is closed without submitting.
    static QCoro::Task<std::optional<VariantEditModel>> show(QWidget *context, std::optional<VariantEditModel> existing,
                                                              QString productId,
                                                              std::shared_ptr<ProductRepository> repository,
                                                              VariantSheetServices services = {});

    EditVariantSheet(std::optional<VariantEditModel> existing, QString productId,
                     std::shared_ptr<ProductRepository> repository, VariantSheetServices services,
                     QWidget *parent = nullptr);
    ~EditVariantSheet() override;

    bool isEditMode() const { return existing_.has_value(); }
    // An existing variant with a server id: its stock is the server's, its active flag and order editable.
    bool isServerVariant() const;
    bool isSaving() const { return saving_; }
    const PriceInputCurrency &currency() const { return *currency_; }
    std::optional<QString> submitError() const { return submitError_; }
    std::optional<QString> imageError() const { return imageError_; }
    std::optional<PickedFile> pickedImage() const { return picked_; }
    int attributeRowCount() const { return int(rows_.size()); }

    void addPreset(const QString &name);
    void addCustom();
    void removeAttribute(int index);
    QCoro::Task<> pickImage(PickerSource source);
    QCoro::Task<> submit();

private:
    struct AttributeRow {
        QPointer<QWidget> box;
        CField *key = nullptr;
        CField *value = nullptr;
        QWidget *swatches = nullptr;
    };

    QWidget *buildHeader();
    QWidget *buildImageBox();
    QWidget *buildAttributes();
    QWidget *buildPrice();
    QWidget *buildStock();
    QWidget *buildCoin();
    QWidget *buildServerOnly();
    QWidget *buildButtons();
    void appendRow(const QString &key, const QString &value);
    QWidget *swatchStrip(CField *valueField, QWidget *parent);
    void fillFromExisting();

    void currencyChanged();
    void toggleCurrency();
    // The dollars the price field stands for under `rule`: the amount last written there while the
    // seller has not typed since, else the typed text read under the rule.
    std::optional<double> priceDollars(const PriceInputRule &rule) const;
    void writePrice(std::optional<double> usd);

    QCoro::Task<> chooseImage();
    VariantEditModel resultFromInputs(double price, double stock, const Json &attributes,
                                      const std::optional<double> &coinPrice,
                                      const std::optional<qint64> &sortOrder) const;
    void finish(VariantEditModel result);
    void refresh();

    std::optional<VariantEditModel> existing_;
    QString productId_;
    std::shared_ptr<ProductRepository> repository_;
    VariantSheetServices services_;
    std::shared_ptr<std::optional<VariantEditModel>> chosen_ = std::make_shared<std::optional<VariantEditModel>>();

    PriceInputCurrency *currency_ = nullptr;
    PriceInputRule shownRule_;  // the rule the price text is written in
    bool wasLoaded_ = false;
    std::optional<double> initialPrice_;
    std::optional<double> writtenPrice_;
    bool priceTyped_ = false;

    CField *sku_ = nullptr;
    CField *barcode_ = nullptr;
    CField *price_ = nullptr;
    QLabel *pricePrefix_ = nullptr;
    CurrencyPill *pill_ = nullptr;
    QLabel *priceError_ = nullptr;
    CField *stock_ = nullptr;
    CreateSwitch *coinSwitch_ = nullptr;
    CField *coinPrice_ = nullptr;
    CField *hsCode_ = nullptr;
    CreateSwitch *activeSwitch_ = nullptr;
    CField *sortOrder_ = nullptr;
    QLabel *submitErrorBox_ = nullptr;
    QPushButton *submitButton_ = nullptr;
    QWidget *savingRing_ = nullptr;
    QPushButton *imageBox_ = nullptr;
    QLabel *imagePreview_ = nullptr;
    QWidget *imagePlaceholder_ = nullptr;
    QPushButton *imageRemove_ = nullptr;
    QLabel *imageErrorLabel_ = nullptr;
    QList<QPushButton *> presetChips_;
    QLabel *attributesEmpty_ = nullptr;
    QVBoxLayout *rowsLayout_ = nullptr;
    QList<AttributeRow> rows_;

    bool priceErrorShown_ = false;
    bool cashEnabled_ = true;
    bool saving_ = false;
    std::optional<PickedFile> picked_;
    std::optional<QString> imageError_;
    std::optional<QString> submitError_;
};

} // namespace product
