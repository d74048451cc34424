/*
 * Shows a label preview with selectors for its size and barcode type. The card keeps no label
 * choice of its own: a pick goes out through the action callbacks, and the owner is expected to
 * call setContent with the resulting data and configuration. That call swaps between the loading
 * row and the body, sets the selectors and passes the label on to the canvas, which scales it to
 * fit. A change of width moves the selectors beside or below the canvas.
 */
#include "feature/product/presentation/label/label_preview_card.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "feature/product/presentation/label/label_controls.h"
#include "feature/product/presentation/label/product_label_widget.h"
#include "core/widgets/busy_spinner.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace product {

// The array is built once and lives until the program ends, so the returned reference stays valid.
// The selectors store the enum value with each item, which leaves this order free to change.
const std::array<pos::LabelSize, 7> &labelSizesInOrder() {
    using pos::LabelSize;
    static const std::array<LabelSize, 7> sizes{LabelSize::size50x80, LabelSize::size3x2,   LabelSize::size48x48,
                                                LabelSize::size38x25, LabelSize::size32x25, LabelSize::size50x25,
                                                LabelSize::size32x19};
    return sizes;
}

const std::array<pos::BarcodeLabelType, 5> &barcodeTypesInOrder() {
    using pos::BarcodeLabelType;
    static const std::array<BarcodeLabelType, 5> types{BarcodeLabelType::code128, BarcodeLabelType::code39,
                                                       BarcodeLabelType::ean13, BarcodeLabelType::upcA,
                                                       BarcodeLabelType::qrCode};
    return types;
}

LabelPreviewCanvas::LabelPreviewCanvas(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("label_preview_canvas"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Keeps copies, so the caller's objects need not outlive the call.
void LabelPreviewCanvas::setLabel(const pos::ProductLabelData &data, const pos::ProductLabelConfig &config) {
    data_ = data;
    config_ = config;
    update();
}

// The label's unscaled size in pixels; paintLabel draws at this size and the painter's scale does
// the rest.
QSizeF LabelPreviewCanvas::labelSize() const {
    return {pos::labelWidthMm(config_.size) * ProductLabelWidget::pixelsPerMm,
            pos::labelHeightMm(config_.size) * ProductLabelWidget::pixelsPerMm};
}

// The smaller ratio wins so that the whole label fits inside a margin of 8 pixels. A 200 × 100
// label in a 416 × 116 widget has room for 400 × 100, so the ratios are 2 and 1 and the scale is
// 1. The floor keeps the scale positive when the widget is smaller than its margins.
double LabelPreviewCanvas::scale() const {
    const QSizeF natural = labelSize();
    const QRectF room = QRectF(rect()).adjusted(8, 8, -8, -8);
    return std::max(0.01, std::min(room.width() / natural.width(), room.height() / natural.height()));
}

void LabelPreviewCanvas::paintEvent(QPaintEvent *) {
    const double s = scale();
    const QSizeF drawn = labelSize() * s;
    const QPointF origin((width() - drawn.width()) / 2, (height() - drawn.height()) / 2);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A soft shadow: a few widening, fading outlines under the label.
    for (int i = 4; i >= 1; --i) {
        QPainterPath shadow;
        // Each outline is also moved 2 pixels down: at i = 4 it reaches 4 pixels out at the sides,
        // 2 above and 6 below. The fills overlap, so the shadow is darkest next to the label.
        shadow.addRoundedRect(QRectF(origin, drawn).adjusted(-i, -i + 2, i, i + 2), 2 + i, 2 + i);
        p.fillPath(shadow, QColor(0, 0, 0, 10));
    }
    // Move first, then scale: `origin` is in widget pixels and would itself be scaled in the
    // reverse order.
    p.translate(origin);
    p.scale(s, s);
    ProductLabelWidget::paintLabel(p, data_, config_);
}

// Builds the loading row and the body side by side in one column; setContent decides which of them
// is visible.
LabelPreviewCard::LabelPreviewCard(Actions actions, QWidget *parent) : QWidget(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("label_preview_card"));
    // A QWidget subclass paints a style sheet background and border just with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    const auto colors = AppColorScheme::light();
    // The rule names this widget's id, so the border is not repeated on the children.
    setStyleSheet(QStringLiteral("QWidget#label_preview_card{background:%1;border:1px solid %2;border-radius:12px;}")
                      .arg(colors.surfaceContainerLow.name(), colors.outlineVariant.name()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);

    loading_ = new QWidget(this);
    auto *loadingRow = new QHBoxLayout(loading_);
    loadingRow->addStretch();
    loadingRow->addWidget(new BusySpinner(16, colors.primary, loading_));
    auto *loadingText = new QLabel(i18n(QStringLiteral("product.label.loading_preview")), loading_);
    loadingText->setObjectName(QStringLiteral("label_preview_loading"));
    loadingRow->addWidget(loadingText);
    loadingRow->addStretch();
    column->addWidget(loading_, 1);

    body_ = new QWidget(this);
    bodyLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, body_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    bodyLayout_->setSpacing(12);
    canvas_ = new LabelPreviewCanvas(body_);
    bodyLayout_->addWidget(canvas_, 1);

    info_ = new QWidget(body_);
    auto *infoColumn = new QVBoxLayout(info_);
    infoColumn->setContentsMargins(0, 0, 0, 0);
    infoColumn->setSpacing(4);
    auto caption = [&](const char *key) {
        auto *label = new QLabel(i18n(QString::fromLatin1(key)), info_);
        label->setProperty("textRole", QStringLiteral("labelMedium"));
        infoColumn->addWidget(label);
    };
    caption("product.label.size");
    size_ = new QComboBox(info_);
    size_->setObjectName(QStringLiteral("label_size"));
    for (auto size : labelSizesInOrder()) size_->addItem(pos::labelDisplayText(size), int(size));
    infoColumn->addWidget(size_);
    infoColumn->addSpacing(6);
    caption("product.label.barcode_type");
    type_ = new QComboBox(info_);
    type_->setObjectName(QStringLiteral("label_barcode_type"));
    for (auto type : barcodeTypesInOrder()) type_->addItem(barcodeTypeDisplayName(type), int(type));
    infoColumn->addWidget(type_);
    warning_ = new QLabel(info_);
    warning_->setObjectName(QStringLiteral("label_barcode_warning"));
    warning_->setWordWrap(true);
    warning_->setStyleSheet(QStringLiteral("color:%1;font-size:11px;").arg(colors.error.name()));
    infoColumn->addWidget(warning_);
    infoColumn->addStretch();
    bodyLayout_->addWidget(info_);
    column->addWidget(body_, 1);

    // `activated` fires for a choice made by the user and not for setCurrentIndex, so setContent
    // can move the selectors without calling the actions back. An action left empty is skipped.
    connect(size_, &QComboBox::activated, this, [this](int index) {
        if (actions_.sizeChosen) actions_.sizeChosen(pos::LabelSize(size_->itemData(index).toInt()));
    });
    connect(type_, &QComboBox::activated, this, [this](int index) {
        if (actions_.typeChosen) actions_.typeChosen(pos::BarcodeLabelType(type_->itemData(index).toInt()));
    });
    // Hidden until setContent brings data, so no empty label shows first.
    body_->hide();
    arrange();
}

// Without data the card shows the loading row, and the canvas keeps its former label while hidden.
void LabelPreviewCard::setContent(const std::optional<pos::ProductLabelData> &data, const pos::ProductLabelConfig &config) {
    loading_->setVisible(!data);
    body_->setVisible(data.has_value());
    // findData gives -1 for a value that is not in the list, which leaves the box with no
    // selection.
    size_->setCurrentIndex(size_->findData(int(config.size)));
    type_->setCurrentIndex(type_->findData(int(config.barcodeType)));
    if (!data) return;
    canvas_->setLabel(*data, config);
    // A label that hides its barcode needs no warning, even when its data does not suit the type.
    const bool invalid = config.showBarcode && !data->effectiveBarcodeData(config.barcodeType);
    warning_->setText(invalid ? i18n(QStringLiteral("product.label.invalid_sku"),
                                     {{QStringLiteral("type"), barcodeTypeDisplayName(config.barcodeType)}})
                              : QString());
    warning_->setVisible(invalid);
}

void LabelPreviewCard::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrange();
}

// A card 419 pixels wide is stacked, one of 420 is side by side.
void LabelPreviewCard::arrange() {
    const bool stacked = width() < kStackedBelow;
    // Both branches below set a minimum height, so a zero one marks the first call. That call must
    // go through even though `stacked_` already starts as false.
    if (stacked == stacked_ && bodyLayout_->count() > 0 && minimumHeight() > 0) return;
    stacked_ = stacked;
    bodyLayout_->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    if (stacked) {
        canvas_->setFixedHeight(180);
        canvas_->setMinimumWidth(0);
        // Lifts the fixed width of the side-by-side layout; both limits have to be reset, since
        // setFixedWidth sets both.
        info_->setMinimumWidth(0);
        info_->setMaximumWidth(QWIDGETSIZE_MAX);
        setMinimumHeight(280);
    } else {
        // Lifts the fixed height of the stacked layout in the same way.
        canvas_->setMinimumHeight(0);
        canvas_->setMaximumHeight(QWIDGETSIZE_MAX);
        info_->setFixedWidth(132);
        setMinimumHeight(220);
    }
}

} // namespace product

#include "moc_label_preview_card.cpp"
