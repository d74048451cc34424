#pragma once

#include "feature/pos/printing/product_label_config.h"
#include "feature/product/domain/product.h"

#include <QIcon>
#include <QPointer>
#include <QTransform>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <variant>

class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace product {

class ProductLabelCubit;
struct ProductLabelState;

// Draws a millimetre ruler along one side of the label: a base line on the edge facing the
// label, ticks every millimetre (longer at 5 and 10) and the number at every 10.
void paintLabelRuler(QPainter &painter, const QRectF &area, Qt::Orientation axis, double lengthMm, double pxPerMm);

// A zoomable, pannable view of one widget, drawn through a transformation (scale 0.1 to 5,
// panning without limits); the wheel zooms about the cursor and a drag pans.
class LabelZoomArea final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinScale = 0.1;
    static constexpr double kMaxScale = 5.0;

    explicit LabelZoomArea(QWidget *content, QWidget *parent = nullptr);
    ~LabelZoomArea() override;

    QWidget *content() const { return content_; }
    const QTransform &transformation() const { return transform_; }
    void setTransformation(const QTransform &transform);

Q_SIGNALS:
    void resized();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QWidget *content_;
    QTransform transform_;
    std::optional<QPointF> dragFrom_;
};

// The label designer: a zoomable, millimetre-ruled preview beside the design settings, and a
// button that prints one label. It edits the design stored under "product_label_config_v1".
class ProductLabelPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 600;
    static constexpr int kSettingsWidth = 320;
    static constexpr double kPxPerMm = 96.0 / 25.4;

    using Subject = std::variant<Product, pos::ProductLabelData>;

    // Push the page for a product, or for ready label content.
    static ProductLabelPage *show(QWidget *context, Product product);
    static ProductLabelPage *showData(QWidget *context, pos::ProductLabelData labelData);

    // The zoom of the preview: actual size centres the label at scale 1; fit leaves 30 px of air
    // on each side. None when fitting into nothing.
    static std::optional<QTransform> zoomFor(QSizeF available, QSizeF labelPx, bool actualSize);

    ProductLabelPage(Subject subject, std::shared_ptr<ProductLabelCubit> labels, QWidget *parent = nullptr);
    ~ProductLabelPage() override;

    const std::shared_ptr<ProductLabelCubit> &labels() const { return labels_; }
    bool isWide() const { return wide_; }
    bool isActualSize() const { return actualSize_; }
    void setActualSize(bool actual);

    LabelZoomArea *zoomArea() const { return zoom_; }
    QLabel *previewTitle() const { return previewTitle_; }
    QLabel *noProductText() const { return noProduct_; }
    QAbstractButton *fitButton() const { return fit_; }
    QAbstractButton *actualSizeButton() const { return actual_; }
    QPushButton *printButton() const { return print_; }
    QComboBox *sizeBox() const { return size_; }
    QComboBox *barcodeTypeBox() const { return type_; }
    QCheckBox *showNameSwitch() const { return showName_; }
    QCheckBox *showPriceSwitch() const { return showPrice_; }
    QCheckBox *manualSwitch() const { return manual_; }
    QSlider *horizontalOffsetSlider() const { return horizontalOffset_; }
    QSlider *verticalOffsetSlider() const { return verticalOffset_; }
    QLabel *horizontalOffsetText() const { return horizontalOffsetText_; }
    QLabel *verticalOffsetText() const { return verticalOffsetText_; }
    QComboBox *horizontalAlignBox() const { return horizontalAlign_; }
    QComboBox *verticalAlignBox() const { return verticalAlign_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> start();
    QWidget *buildPreview();
    QWidget *buildSettings();
    void change(const pos::ProductLabelConfig::Changes &changes);
    void arrange();
    void render();
    void updateZoom();
    void onLabelState(const ProductLabelState &previous, const ProductLabelState &now);

    Subject subject_;
    std::shared_ptr<ProductLabelCubit> labels_;
    bool wide_ = true;
    bool actualSize_ = false;
    // What the zoom was last computed for.
    QSize zoomedViewport_;
    bool zoomedActual_ = false;
    QSize zoomedLabel_;

    QBoxLayout *split_ = nullptr;
    QWidget *previewPanel_ = nullptr;
    QWidget *settingsPanel_ = nullptr;
    QWidget *divider_ = nullptr;
    QWidget *previewHeader_ = nullptr;
    QBoxLayout *previewHeaderLayout_ = nullptr;
    QLabel *previewTitle_ = nullptr;
    QAbstractButton *fit_ = nullptr;
    QAbstractButton *actual_ = nullptr;
    QLabel *noProduct_ = nullptr;
    QWidget *canvas_ = nullptr;
    LabelZoomArea *zoom_ = nullptr;
    QPushButton *print_ = nullptr;
    QWidget *printSpinner_ = nullptr;
    QIcon printIcon_;

    QComboBox *size_ = nullptr;
    QComboBox *type_ = nullptr;
    QCheckBox *showName_ = nullptr;
    QCheckBox *showPrice_ = nullptr;
    QCheckBox *manual_ = nullptr;
    QWidget *manualGroup_ = nullptr;
    QWidget *alignGroup_ = nullptr;
    QSlider *horizontalOffset_ = nullptr;
    QSlider *verticalOffset_ = nullptr;
    QLabel *horizontalOffsetText_ = nullptr;
    QLabel *verticalOffsetText_ = nullptr;
    QComboBox *horizontalAlign_ = nullptr;
    QComboBox *verticalAlign_ = nullptr;
};

} // namespace product
