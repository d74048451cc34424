#pragma once

#include "feature/pos/printing/product_label_config.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QBoxLayout;
class QComboBox;
class QLabel;

namespace product {

// A label drawn at its real size, then scaled up or down to fit this widget, on a soft shadow.
class LabelPreviewCanvas final : public QWidget {
public:
    explicit LabelPreviewCanvas(QWidget *parent = nullptr);

    void setLabel(const pos::ProductLabelData &data, const pos::ProductLabelConfig &config);
    const pos::ProductLabelData &labelData() const { return data_; }
    const pos::ProductLabelConfig &config() const { return config_; }
    // The scale the label is drawn at in the current size.
    double scale() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QSizeF labelSize() const;

    pos::ProductLabelData data_;
    pos::ProductLabelConfig config_;
};

// The preview card of the print label sheet: the label, and beside it (below it on a narrow
// card) the label size and barcode type selectors with the barcode warning.
class LabelPreviewCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStackedBelow = 420;

    struct Actions {
        std::function<void(pos::LabelSize)> sizeChosen;
        std::function<void(pos::BarcodeLabelType)> typeChosen;
    };
    explicit LabelPreviewCard(Actions actions, QWidget *parent = nullptr);

    void setContent(const std::optional<pos::ProductLabelData> &data, const pos::ProductLabelConfig &config);

    bool isStacked() const { return stacked_; }
    QComboBox *sizeBox() const { return size_; }
    QComboBox *typeBox() const { return type_; }
    QLabel *warning() const { return warning_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    Actions actions_;
    bool stacked_ = false;
    QWidget *loading_ = nullptr;
    QWidget *body_ = nullptr;
    QBoxLayout *bodyLayout_ = nullptr;
    LabelPreviewCanvas *canvas_ = nullptr;
    QWidget *info_ = nullptr;
    QComboBox *size_ = nullptr;
    QComboBox *type_ = nullptr;
    QLabel *warning_ = nullptr;
};

// The selector items every label screen shows, in this order.
const std::array<pos::LabelSize, 7> &labelSizesInOrder();
const std::array<pos::BarcodeLabelType, 5> &barcodeTypesInOrder();

} // namespace product
