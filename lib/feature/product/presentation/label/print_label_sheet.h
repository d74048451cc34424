#pragma once

#include "feature/pos/printing/product_label_config.h"
#include "feature/product/domain/product.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QPushButton;

namespace pos {
class PrinterCubit;
}

namespace product {

class ProductLabelCubit;
struct ProductLabelState;
class PrinterStatusCard;
class QuantityStepper;
class LabelPreviewCard;

// The quick way to print labels of one product from the product list: a bottom sheet with the
// variant to label, a live preview with label size and barcode type, the copy count, the label
// printer's status and one print button. On opening it forces the stored design into a
// quick-print form that always shows the name, the price and the barcode.
class PrintLabelSheet {
public:
    static constexpr const char *kContentName = "PrintLabelSheet";

    // Completes when the sheet closes.
    static QCoro::Task<> show(QWidget *context, Product product);

    // The margin the sheet uses on a size: 0.5 mm up to 25 mm high, else at most 1.0 mm.
    static double recommendedMarginMm(pos::LabelSize size, double currentMarginMm);
    // Name, price and barcode shown, the recommended margin, and bars at least 120 dots high.
    static pos::ProductLabelConfig normalizedQuickPrintConfig(const pos::ProductLabelConfig &config);
};

// The content of the print label sheet.
class PrintLabelSheetBody final : public QWidget {
    Q_OBJECT
public:
    PrintLabelSheetBody(Product product, QWidget *opener, std::shared_ptr<ProductLabelCubit> labels,
                        std::shared_ptr<pos::PrinterCubit> printer, QWidget *parent = nullptr);
    ~PrintLabelSheetBody() override;

    int quantity() const { return quantity_; }
    const std::optional<QString> &selectedVariantId() const { return selectedVariantId_; }
    const std::shared_ptr<ProductLabelCubit> &labels() const { return labels_; }

    // What the controls of the sheet do.
    void selectVariant(const QString &id);
    void chooseSize(pos::LabelSize size);
    void chooseBarcodeType(pos::BarcodeLabelType type);
    void print();

    QuantityStepper *quantityStepper() const { return stepper_; }
    PrinterStatusCard *printerCard() const { return printerCard_; }
    LabelPreviewCard *previewCard() const { return preview_; }
    QComboBox *sizeBox() const;
    QComboBox *barcodeTypeBox() const;
    QLabel *barcodeWarning() const;
    QPushButton *printButton() const { return printButton_; }
    QPushButton *designerButton() const { return designer_; }
    QPushButton *closeButton() const { return close_; }
    QLabel *variantCaption() const { return variantCaption_; }
    QList<QAbstractButton *> variantChips() const { return chips_; }

    QSize sizeHint() const override;

private:
    QCoro::Task<> firstLoad();
    void applyQuickPrintDefaults();
    void loadLabelForCurrentSelection();
    bool hasVariants() const;
    void render();
    void renderChips();
    void onLabelState(const ProductLabelState &previous, const ProductLabelState &now);
    void openDesigner();

    Product product_;
    QPointer<QWidget> opener_;
    std::shared_ptr<ProductLabelCubit> labels_;
    std::shared_ptr<pos::PrinterCubit> printer_;
    int quantity_ = 1;
    std::optional<QString> selectedVariantId_;

    QPushButton *designer_ = nullptr;
    QPushButton *close_ = nullptr;
    QLabel *variantCaption_ = nullptr;
    QWidget *chipsHost_ = nullptr;
    QList<QAbstractButton *> chips_;
    LabelPreviewCard *preview_ = nullptr;
    QuantityStepper *stepper_ = nullptr;
    PrinterStatusCard *printerCard_ = nullptr;
    QPushButton *printButton_ = nullptr;
    QWidget *printSpinner_ = nullptr;
    QIcon printIcon_;
};

} // namespace product
