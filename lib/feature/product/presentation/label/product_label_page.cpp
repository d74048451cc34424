/*
 * Shows a zoomable preview of a product label next to its settings and prints single labels from
 * it. The cubit's state is the one source for the controls: a control sends its change to the
 * cubit, the cubit publishes a new state, and the listener renders every widget from it again.
 * Signals are blocked while controls are filled, or that loop would feed itself. The label is
 * drawn on a canvas that never appears as a widget of its own; the zoom area paints it through a
 * transformation. Only the choice between fitted and actual size lives in the page itself.
 */
#include "feature/product/presentation/label/product_label_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_app_bar.h"
#include "feature/product/presentation/label/label_controls.h"
#include "feature/product/presentation/label/label_preview_card.h"
#include "feature/product/presentation/label/product_label_cubit.h"
#include "feature/product/presentation/label/product_label_widget.h"
#include "core/widgets/busy_spinner.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace product {

namespace {

constexpr int kRulerThickness = 24;
constexpr int kAir = 40;  // free space around the label, the rulers inside it
// Bounds both offset sliders, which therefore run from -20 to 20 mm.
constexpr int kOffsetLimitMm = 20;

// Rounds each side to whole pixels. The canvas and updateZoom both measure with this, so the zoom
// is worked out for the size really drawn.
QSize labelPixels(pos::LabelSize size) {
    return {int(std::lround(pos::labelWidthMm(size) * ProductLabelPage::kPxPerMm)),
            int(std::lround(pos::labelHeightMm(size) * ProductLabelPage::kPxPerMm))};
}

// The label on a white card with a shadow, the rulers above and left of it, and air around.
class DesignCanvas final : public QWidget {
public:
    DesignCanvas() {
        // The label is a child of the canvas, which deletes it. At (40, 40) it leaves room for the
        // 24 px rulers above and to the left.
        label = new ProductLabelWidget(pos::ProductLabelData{}, pos::ProductLabelConfig{}, this);
        label->move(kAir, kAir);
    }
    void setLabel(const pos::ProductLabelData &data, const pos::ProductLabelConfig &config) {
        label->setLabelData(data);
        label->setConfig(config);
        sizeMm = {pos::labelWidthMm(config.size), pos::labelHeightMm(config.size)};
        const QSize px = labelPixels(config.size);
        // The label plus 40 px on each side; zoomFor adds the same margin, and the two must stay
        // equal for the label to be centred.
        resize(px.width() + 2 * kAir, px.height() + 2 * kAir);
        update();
    }

    ProductLabelWidget *label = nullptr;
    QSizeF sizeMm;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF card(label->geometry());
        // Six translucent rounded rectangles, from 6 px outside the card down to 1 px, overlap so
        // that the shadow is darkest near the edge. The extra 3 moves it downwards: the widest one
        // reaches 3 px above the card and 9 px below it.
        for (int i = 6; i >= 1; --i) {
            QPainterPath shadow;
            shadow.addRoundedRect(card.adjusted(-i, -i + 3, i, i + 3), i, i);
            p.fillPath(shadow, QColor(0, 0, 0, 8));
        }
        p.fillRect(card, Qt::white);
        // Ruler lines are drawn without antialiasing to keep the thin ticks crisp.
        p.setRenderHint(QPainter::Antialiasing, false);
        paintLabelRuler(p, QRectF(card.left(), card.top() - kRulerThickness, card.width(), kRulerThickness), Qt::Horizontal,
                        sizeMm.width(), ProductLabelPage::kPxPerMm);
        paintLabelRuler(p, QRectF(card.left() - kRulerThickness, card.top(), kRulerThickness, card.height()), Qt::Vertical,
                        sizeMm.height(), ProductLabelPage::kPxPerMm);
    }
};

QLabel *sectionCaption(const char *key, QWidget *parent) {
    auto *label = new QLabel(i18n(QString::fromLatin1(key)), parent);
    label->setProperty("textRole", QStringLiteral("titleSmall"));
    return label;
}

QComboBox *selector(const char *name, QWidget *parent) {
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// A value missing from the list gives index -1, which leaves nothing selected. Signals are blocked
// because showing the state is not a choice by the user.
void selectData(QComboBox *box, int value) {
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(box->findData(value));
}

QString labelOneDecimal(double value) { return QString::number(value, 'f', 1); }

} // namespace

// Draws one tick per millimetre, measured from the start of the area and growing away from the
// label. The painter's pen, font and other settings are restored at the end.
void paintLabelRuler(QPainter &p, const QRectF &area, Qt::Orientation axis, double lengthMm, double pxPerMm) {
    p.save();
    const QColor line(0, 0, 0, int(std::lround(0.45 * 255)));
    const QColor text(0, 0, 0, int(std::lround(0.54 * 255)));
    p.setPen(QPen(line, 1));
    QFont font = p.font();
    font.setPixelSize(10);
    p.setFont(font);
    const bool horizontal = axis == Qt::Horizontal;
    // The base line runs along the edge that faces the label.
    if (horizontal) p.drawLine(QPointF(area.left(), area.bottom()), QPointF(area.right(), area.bottom()));
    else p.drawLine(QPointF(area.right(), area.top()), QPointF(area.right(), area.bottom()));
    // Both ends get a tick, so 30 mm makes 31 of them. The tiny addition keeps the last tick when
    // rounding errors turn 30 into 29.9999999999.
    for (int mm = 0; mm <= int(std::floor(lengthMm + 1e-9)); ++mm) {
        // Tick 20 is 12 px long, tick 25 is 8 px and tick 23 is 4 px.
        const double length = mm % 10 == 0 ? 12 : mm % 5 == 0 ? 8 : 4;
        const double at = mm * pxPerMm;
        p.setPen(QPen(line, 1));
        if (horizontal) {
            const QPointF base(area.left() + at, area.bottom());
            p.drawLine(base, base - QPointF(0, length));
            if (mm % 10 == 0) {
                p.setPen(text);
                // The number is centred on its tick, 2 px beyond the end. With a 12 px tick the
                // box reaches 26 px from the base line, slightly past the 24 px ruler but within
                // the 40 px of air.
                const QRectF box(base.x() - 20, base.y() - length - 2 - 12, 40, 12);
                p.drawText(box, Qt::AlignHCenter | Qt::AlignBottom, QString::number(mm));
            }
        } else {
            const QPointF base(area.right(), area.top() + at);
            p.drawLine(base, base - QPointF(length, 0));
            if (mm % 10 == 0) {
                p.setPen(text);
                // The box ends 4 px left of the tick, and right alignment keeps one and two digit
                // numbers equally close to it.
                const QRectF box(base.x() - length - 4 - 40, base.y() - 6, 40, 12);
                p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, QString::number(mm));
            }
        }
    }
    p.restore();
}

// Takes ownership of the content, which is given no parent here. It is kept off the screen because
// paintEvent draws it; with mouse tracking off, moves arrive only while a button is held.
LabelZoomArea::LabelZoomArea(QWidget *content, QWidget *parent) : QWidget(parent), content_(content) {
    setObjectName(QStringLiteral("label_zoom_area"));
    content_->setAttribute(Qt::WA_DontShowOnScreen);
    setMouseTracking(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

LabelZoomArea::~LabelZoomArea() { delete content_; }

// Applies the transformation without checking its scale; wheelEvent and the fitted mode of zoomFor
// clamp theirs beforehand.
void LabelZoomArea::setTransformation(const QTransform &transform) {
    transform_ = transform;
    update();
}

void LabelZoomArea::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // The clip is set before the transformation, so it is the visible area in widget pixels and
    // does not zoom along.
    p.setClipRect(rect());
    p.setTransform(transform_);
    // Draws the canvas and its child label but not the canvas's window background, so the colour
    // of the zoom area shows around the card.
    content_->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
}

void LabelZoomArea::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    Q_EMIT resized();
}

void LabelZoomArea::wheelEvent(QWheelEvent *event) {
    // Only shifts and even scaling are ever put into the transformation, so m11 is the zoom factor
    // for both axes.
    const double current = transform_.m11();
    // The power makes equal turns multiply the zoom equally: a usual wheel notch of 120 gives
    // about 1.2, and one back undoes it, unless a limit cuts in.
    const double wanted = std::clamp(current * std::pow(1.0015, event->angleDelta().y()), kMinScale, kMaxScale);
    // At a limit the zoom cannot change and the position stays. The test for a positive scale also
    // ensures that the transformation can be inverted.
    if (current <= 0 || wanted == current) return;
    // Zoom about the cursor: the content point under it stays under it.
    const QPointF at = event->position();
    const QPointF contentPoint = transform_.inverted().map(at);
    QTransform next;
    // With the cursor at 100, no shift and scale 1, zooming to 1.2 shifts by 100 - 120 = -20, and
    // content point 100 lands on 100 again. The shift is set before the scale so that it counts in
    // widget pixels.
    next.translate(at.x() - contentPoint.x() * wanted, at.y() - contentPoint.y() * wanted);
    next.scale(wanted, wanted);
    setTransformation(next);
    event->accept();
}

void LabelZoomArea::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) dragFrom_ = event->position();
}

// Moves by the distance since the last event, then takes the new position as the start. Only the
// shift changes, so the content follows the pointer one to one at every zoom.
void LabelZoomArea::mouseMoveEvent(QMouseEvent *event) {
    if (!dragFrom_) return;
    const QPointF delta = event->position() - *dragFrom_;
    dragFrom_ = event->position();
    QTransform next = transform_;
    next.setMatrix(next.m11(), next.m12(), next.m13(), next.m21(), next.m22(), next.m23(), next.m31() + delta.x(),
                   next.m32() + delta.y(), next.m33());
    setTransformation(next);
}

// Releasing any button ends the drag.
void LabelZoomArea::mouseReleaseEvent(QMouseEvent *) { dragFrom_.reset(); }

// Centres the label with its margin, either at scale 1 or scaled to leave at least 60 px free in
// each direction, limits permitting. An area of 860 x 460 and a label of 320 x 120 give a content
// of 400 x 200: actual size shifts it by (230, 130), fitting scales by 2, if the limits allow it,
// and shifts by (30, 30).
std::optional<QTransform> ProductLabelPage::zoomFor(QSizeF available, QSizeF labelPx, bool actualSize) {
    const double W = available.width(), H = available.height();
    const double w = labelPx.width(), h = labelPx.height();
    const double contentW = w + 2 * kAir, contentH = h + 2 * kAir;
    // A content larger than the area gets a negative shift and so stays centred, cut off on both
    // sides.
    if (actualSize) return QTransform::fromTranslate((W - contentW) / 2, (H - contentH) / 2);
    // Before the first layout the area can be empty; no result tells the caller to leave the
    // current zoom alone.
    if (W <= 0 || H <= 0 || w <= 0 || h <= 0) return std::nullopt;
    // The smaller ratio decides, so both sides fit. In an area under 60 px the ratio turns
    // negative, and the clamp lifts it to the smallest scale.
    const double scale =
        std::clamp(std::min((W - 60) / contentW, (H - 60) / contentH), LabelZoomArea::kMinScale, LabelZoomArea::kMaxScale);
    QTransform t;
    t.translate((W - contentW * scale) / 2, (H - contentH * scale) / 2);
    t.scale(scale, scale);
    return t;
}

// Uses the navigator around the context, else the one behind navigatorKey. Returns null if there
// is neither, or if the pushed widget is not this page.
ProductLabelPage *ProductLabelPage::show(QWidget *context, Product product) {
    Navigator *navigator = Navigator::of(context);
    if (!navigator) navigator = navigatorKey.currentState();
    if (!navigator) return nullptr;
    return qobject_cast<ProductLabelPage *>(navigator->push(
        {{QStringLiteral("ProductLabelPage"), {}}, [product = std::move(product)](QWidget *parent) -> QWidget * {
             return new ProductLabelPage(product, sl.get<ProductLabelCubit>(), parent);
         }}));
}

// Works like show, for label content that is already prepared; start then loads it as it is,
// without a product.
ProductLabelPage *ProductLabelPage::showData(QWidget *context, pos::ProductLabelData labelData) {
    Navigator *navigator = Navigator::of(context);
    if (!navigator) navigator = navigatorKey.currentState();
    if (!navigator) return nullptr;
    return qobject_cast<ProductLabelPage *>(navigator->push(
        {{QStringLiteral("ProductLabelPage"), {}}, [labelData = std::move(labelData)](QWidget *parent) -> QWidget * {
             return new ProductLabelPage(labelData, sl.get<ProductLabelCubit>(), parent);
         }}));
}

ProductLabelPage::ProductLabelPage(Subject subject, std::shared_ptr<ProductLabelCubit> labels, QWidget *parent)
    : QWidget(parent), subject_(std::move(subject)), labels_(std::move(labels)) {
    setObjectName(QStringLiteral("ProductLabelPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new CustomAppBar(i18n(QStringLiteral("product.label.title")), {}, nullptr, this));
    auto *body = new QWidget(this);
    split_ = new QBoxLayout(QBoxLayout::LeftToRight, body);
    split_->setContentsMargins(0, 0, 0, 0);
    split_->setSpacing(0);
    // Both panels must be built before listening, arranging and rendering, because those steps use
    // their widgets without null checks.
    previewPanel_ = buildPreview();
    auto *line = new QFrame(body);
    line->setFrameShape(QFrame::VLine);
    line->setProperty("divider", true);
    divider_ = line;
    settingsPanel_ = buildSettings();
    split_->addWidget(previewPanel_, 5);
    split_->addWidget(divider_);
    split_->addWidget(settingsPanel_);
    column->addWidget(body, 1);

    labels_->listen(this, [this](const ProductLabelState &previous, const ProductLabelState &now) {
        onLabelState(previous, now);
    });
    arrange();
    render();
    // Loading begins once control is back in the event loop, after the constructor has finished.
    // With the page as context, the call is dropped if the page is gone by then.
    QTimer::singleShot(0, this, [this] { detached(start(), "[ProductLabelPage]"); });
}

// The page closes the cubit it was given, so that cubit must not be shared with anything that
// outlives the page.
ProductLabelPage::~ProductLabelPage() { labels_->close(); }

QCoro::Task<> ProductLabelPage::start() {
    QPointer<ProductLabelPage> self(this);
    // The local copy keeps the cubit alive during the wait even if the page is destroyed; the
    // guarded pointer then stops the rest.
    auto labels = labels_;
    auto loading = labels->loadConfig();
    co_await std::move(loading);
    if (!self) co_return;
    // Content comes after the stored design. Until then there is no label data and the print
    // button stays disabled, so nothing can be printed from here with the design still unread.
    if (const auto *product = std::get_if<Product>(&subject_)) labels_->loadProduct(*product);
    else labels_->loadLabelData(std::get<pos::ProductLabelData>(subject_));
}

QWidget *ProductLabelPage::buildPreview() {
    const auto colors = AppColorScheme::light();
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("label_preview_panel"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(10);

    previewHeader_ = new QWidget(panel);
    previewHeaderLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, previewHeader_);
    previewHeaderLayout_->setContentsMargins(0, 0, 0, 0);
    // The header's own width decides its direction, and it can differ from the page's by the
    // settings panel, so its resize events are watched directly.
    previewHeader_->installEventFilter(this);
    previewTitle_ = new QLabel(previewHeader_);
    previewTitle_->setObjectName(QStringLiteral("label_preview_title"));
    previewTitle_->setProperty("textRole", QStringLiteral("titleMedium"));
    previewHeaderLayout_->addWidget(previewTitle_, 1);
    auto *modes = new QWidget(previewHeader_);
    auto *modeRow = new QHBoxLayout(modes);
    modeRow->setContentsMargins(0, 0, 0, 0);
    modeRow->setSpacing(0);
    // A button group is exclusive by default, so one mode replaces the other.
    auto *group = new QButtonGroup(modes);
    auto mode = [&](const char *key, const char *name) {
        auto *b = new QPushButton(i18n(QString::fromLatin1(key)), modes);
        b->setObjectName(QString::fromLatin1(name));
        b->setCheckable(true);
        b->setProperty("variant", QStringLiteral("outlined"));
        b->setStyleSheet(QStringLiteral("QPushButton:checked{background:%1;}").arg(colors.secondaryContainer.name()));
        group->addButton(b);
        modeRow->addWidget(b);
        return b;
    };
    fit_ = mode("product.label.modes.fit", "label_mode_fit");
    actual_ = mode("product.label.modes.actual_size", "label_mode_actual");
    // Listens to clicks rather than to the checked state, so render can set the buttons without
    // calling back here.
    connect(fit_, &QAbstractButton::clicked, this, [this] { setActualSize(false); });
    connect(actual_, &QAbstractButton::clicked, this, [this] { setActualSize(true); });
    previewHeaderLayout_->addWidget(modes, 0, Qt::AlignRight);
    column->addWidget(previewHeader_);

    // Takes the same stretch as the zoom area; render shows just one of the two.
    noProduct_ = new QLabel(i18n(QStringLiteral("product.label.no_product")), panel);
    noProduct_->setObjectName(QStringLiteral("label_no_product"));
    noProduct_->setAlignment(Qt::AlignCenter);
    column->addWidget(noProduct_, 1);

    // Created without a parent because the zoom area takes it over and deletes it; canvas_ only
    // refers to it.
    auto *canvas = new DesignCanvas;
    canvas_ = canvas;
    zoom_ = new LabelZoomArea(canvas, panel);
    zoom_->setStyleSheet(QStringLiteral("background:%1;").arg(colors.surfaceContainerLow.name()));
    // A plain widget subclass paints its style sheet background only with this attribute.
    zoom_->setAttribute(Qt::WA_StyledBackground);
    connect(zoom_, &LabelZoomArea::resized, this, &ProductLabelPage::updateZoom);
    column->addWidget(zoom_, 1);

    print_ = new QPushButton(panel);
    print_->setObjectName(QStringLiteral("label_page_print"));
    print_->setProperty("variant", QStringLiteral("filled"));
    print_->setMinimumSize(220, 44);
    // The button carries its own layout so that the spinner sits at its left, where the icon goes
    // otherwise.
    auto *printRow = new QHBoxLayout(print_);
    printRow->setContentsMargins(14, 0, 0, 0);
    printSpinner_ = new BusySpinner(16, colors.onPrimaryContainer, print_);
    printIcon_ = materialGlyphIcon(label_glyph::print, colors.onPrimaryContainer, 20);
    printRow->addWidget(printSpinner_);
    printRow->addStretch();
    connect(print_, &QPushButton::clicked, this, [this] { detached(labels_->printLabel(), "[ProductLabelPage]"); });
    column->addWidget(print_, 0, Qt::AlignHCenter);
    return panel;
}

QWidget *ProductLabelPage::buildSettings() {
    auto *scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("label_settings_panel"));
    scroller->setFrameShape(QFrame::NoFrame);
    // The list follows the width of the panel, which is why no horizontal scroll bar is needed.
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    auto *items = new QVBoxLayout(list);
    items->setContentsMargins(16, 16, 16, 16);
    items->setSpacing(8);

    items->addWidget(sectionCaption("product.label.settings.label_size", list));
    size_ = selector("label_settings_size", list);
    // The enum value travels as item data, so the order shown need not match the order of the
    // enum.
    for (auto size : labelSizesInOrder()) size_->addItem(pos::labelDisplayText(size), int(size));
    // activated fires for a choice by the user only, not when render selects an entry.
    connect(size_, &QComboBox::activated, this, [this](int index) {
        const auto size = pos::LabelSize(size_->itemData(index).toInt());
        // Another size also resets the margin to the default of that size, replacing the previous
        // margin.
        change({.size = size, .marginMm = pos::defaultMarginMm(size)});
    });
    items->addWidget(size_);

    items->addWidget(sectionCaption("product.label.settings.barcode_type", list));
    type_ = selector("label_settings_barcode_type", list);
    for (auto type : barcodeTypesInOrder()) type_->addItem(barcodeTypeDisplayName(type), int(type));
    connect(type_, &QComboBox::activated, this,
            [this](int index) { change({.barcodeType = pos::BarcodeLabelType(type_->itemData(index).toInt())}); });
    items->addWidget(type_);

    auto *divider = new QFrame(list);
    divider->setFrameShape(QFrame::HLine);
    divider->setProperty("divider", true);
    items->addWidget(divider);
    items->addWidget(sectionCaption("product.label.settings.visibility", list));
    auto toggle = [&](const char *key, const char *name) {
        auto *box = new QCheckBox(i18n(QString::fromLatin1(key)), list);
        box->setObjectName(QString::fromLatin1(name));
        items->addWidget(box);
        return box;
    };
    showName_ = toggle("product.label.settings.show_name", "label_settings_show_name");
    showPrice_ = toggle("product.label.settings.show_price", "label_settings_show_price");
    // toggled fires for changes made in code as well, so render has to block the signals of these
    // boxes.
    connect(showName_, &QCheckBox::toggled, this, [this](bool on) { change({.showProductName = on}); });
    connect(showPrice_, &QCheckBox::toggled, this, [this](bool on) { change({.showPrice = on}); });

    items->addWidget(sectionCaption("product.label.settings.alignment", list));
    manual_ = toggle("product.label.settings.manual_mode", "label_settings_manual");
    connect(manual_, &QCheckBox::toggled, this, [this](bool on) { change({.useManualAlignment = on}); });

    manualGroup_ = new QWidget(list);
    auto *manualColumn = new QVBoxLayout(manualGroup_);
    manualColumn->setContentsMargins(0, 0, 0, 0);
    // Adds caption, slider and value text as one block. The slider is returned and the text label
    // handed back through the reference, so render can fill both.
    auto offset = [&](const char *key, const char *name, QLabel *&text) {
        manualColumn->addWidget(sectionCaption(key, manualGroup_));
        auto *row = new QHBoxLayout;
        auto *slider = new QSlider(Qt::Horizontal, manualGroup_);
        slider->setObjectName(QString::fromLatin1(name));
        slider->setRange(-kOffsetLimitMm, kOffsetLimitMm);  // 40 steps of 1 mm
        slider->setSingleStep(1);
        // The default page step of 10 would make a click beside the handle jump by 10 mm.
        slider->setPageStep(1);
        row->addWidget(slider, 1);
        text = new QLabel(manualGroup_);
        text->setObjectName(QString::fromLatin1(name) + QStringLiteral("_value"));
        text->setMinimumWidth(40);
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(text);
        manualColumn->addLayout(row);
        return slider;
    };
    horizontalOffset_ = offset("product.label.settings.horizontal_offset", "label_settings_horizontal_offset",
                               horizontalOffsetText_);
    verticalOffset_ = offset("product.label.settings.vertical_offset", "label_settings_vertical_offset",
                             verticalOffsetText_);
    // Fires for each value passed while dragging, so the preview follows the slider and the design
    // is saved at each step.
    connect(horizontalOffset_, &QSlider::valueChanged, this,
            [this](int mm) { change({.manualHorizontalOffsetMm = double(mm)}); });
    connect(verticalOffset_, &QSlider::valueChanged, this, [this](int mm) { change({.manualVerticalOffsetMm = double(mm)}); });
    items->addWidget(manualGroup_);

    alignGroup_ = new QWidget(list);
    auto *alignColumn = new QVBoxLayout(alignGroup_);
    alignColumn->setContentsMargins(0, 0, 0, 0);
    alignColumn->addWidget(sectionCaption("product.label.settings.horizontal_align", alignGroup_));
    horizontalAlign_ = selector("label_settings_horizontal_align", alignGroup_);
    horizontalAlign_->addItem(i18n(QStringLiteral("product.label.alignment.left")), int(pos::LabelTextAlign::left));
    horizontalAlign_->addItem(i18n(QStringLiteral("product.label.alignment.center")), int(pos::LabelTextAlign::center));
    horizontalAlign_->addItem(i18n(QStringLiteral("product.label.alignment.right")), int(pos::LabelTextAlign::right));
    alignColumn->addWidget(horizontalAlign_);
    alignColumn->addWidget(sectionCaption("product.label.settings.vertical_align", alignGroup_));
    verticalAlign_ = selector("label_settings_vertical_align", alignGroup_);
    verticalAlign_->addItem(i18n(QStringLiteral("product.label.alignment.top")), int(pos::LabelVerticalAlign::top));
    // The entry worded as middle stands for the center value of the enum.
    verticalAlign_->addItem(i18n(QStringLiteral("product.label.alignment.middle")), int(pos::LabelVerticalAlign::center));
    verticalAlign_->addItem(i18n(QStringLiteral("product.label.alignment.bottom")), int(pos::LabelVerticalAlign::bottom));
    alignColumn->addWidget(verticalAlign_);
    connect(horizontalAlign_, &QComboBox::activated, this, [this](int index) {
        change({.globalHorizontalAlign = pos::LabelTextAlign(horizontalAlign_->itemData(index).toInt())});
    });
    connect(verticalAlign_, &QComboBox::activated, this, [this](int index) {
        change({.globalVerticalAlign = pos::LabelVerticalAlign(verticalAlign_->itemData(index).toInt())});
    });
    items->addWidget(alignGroup_);
    items->addStretch();
    scroller->setWidget(list);
    return scroller;
}

// Handlers name just the fields they set and build on the design in the state, so successive
// changes add up. No widget is touched here; the listener does that.
void ProductLabelPage::change(const pos::ProductLabelConfig::Changes &changes) {
    labels_->updateConfig(labels_->state().config.copyWith(changes));
}

// The mode is not part of the cubit's state, so no state change will announce it and the page has
// to render by itself.
void ProductLabelPage::setActualSize(bool actual) {
    actualSize_ = actual;
    render();
    updateZoom();
}

void ProductLabelPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrange();
}

void ProductLabelPage::arrange() {
    // Side by side from kWideFrom on, with settings of fixed width; below that, stacked with the
    // height shared 4 to 6.
    const bool wide = width() >= kWideFrom;
    wide_ = wide;
    split_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    auto *line = static_cast<QFrame *>(divider_);
    line->setFrameShape(wide ? QFrame::VLine : QFrame::HLine);
    if (wide) {
        settingsPanel_->setFixedWidth(kSettingsWidth);
        settingsPanel_->setMinimumHeight(0);
        settingsPanel_->setMaximumHeight(QWIDGETSIZE_MAX);
        split_->setStretchFactor(previewPanel_, 5);
        split_->setStretchFactor(settingsPanel_, 0);
    } else {
        // setFixedWidth set both limits in the wide layout; both must be lifted or the stacked
        // panel would keep that width.
        settingsPanel_->setMinimumWidth(0);
        settingsPanel_->setMaximumWidth(QWIDGETSIZE_MAX);
        split_->setStretchFactor(previewPanel_, 4);
        split_->setStretchFactor(settingsPanel_, 6);
    }
}

bool ProductLabelPage::eventFilter(QObject *watched, QEvent *event) {
    // The header keeps text and mode choice on one row from 420 px on.
    if (watched == previewHeader_ && event->type() == QEvent::Resize)
        previewHeaderLayout_->setDirection(previewHeader_->width() >= 420 ? QBoxLayout::LeftToRight
                                                                          : QBoxLayout::TopToBottom);
    // The event is passed on, so the header still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

// Brings every widget in line with the cubit's state and the page's mode. It can be called at any
// time and any number of times, since it sends no changes back to the cubit.
void ProductLabelPage::render() {
    const auto &state = labels_->state();
    const auto &config = state.config;
    const bool content = state.labelData.has_value();
    previewHeader_->setVisible(content);
    noProduct_->setVisible(!content);
    zoom_->setVisible(content);
    if (content) {
        // Sizes are cut to whole millimetres: 40 by 30 ends the title in "(40x30mm)".
        previewTitle_->setText(pos::labelDisplayText(config.size) + QStringLiteral(" (") +
                               QString::number(int(pos::labelWidthMm(config.size))) + QLatin1Char('x') +
                               QString::number(int(pos::labelHeightMm(config.size))) + QStringLiteral("mm)"));
        static_cast<DesignCanvas *>(canvas_)->setLabel(*state.labelData, config);
        // The canvas is not on the screen, so its own repaint request shows nothing; the zoom area
        // has to be asked as well.
        zoom_->update();
    }
    // The checked button of an exclusive group cannot be unchecked directly. Checking the other
    // one does it, so the two calls together work in both directions.
    fit_->setChecked(!actualSize_);
    actual_->setChecked(actualSize_);

    const bool printing = state.status == ProductLabelStatus::printing;
    print_->setEnabled(content && !printing);
    printSpinner_->setVisible(printing);
    print_->setText(i18n(printing ? QStringLiteral("product.label.printing") : QStringLiteral("product.label.print_label")));
    // The icon makes way for the spinner while printing.
    print_->setIcon(printing ? QIcon() : printIcon_);

    selectData(size_, int(config.size));
    selectData(type_, int(config.barcodeType));
    for (auto [box, on] : {std::pair{showName_, config.showProductName}, std::pair{showPrice_, config.showPrice},
                           std::pair{manual_, config.useManualAlignment}}) {
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    }
    manualGroup_->setVisible(config.useManualAlignment);
    alignGroup_->setVisible(!config.useManualAlignment);
    for (auto [slider, text, value] : {std::tuple{horizontalOffset_, horizontalOffsetText_, config.manualHorizontalOffsetMm},
                                       std::tuple{verticalOffset_, verticalOffsetText_, config.manualVerticalOffsetMm}}) {
        // Without the blocker, the rounded slider value would be written back over the stored
        // offset: 2.4 would become 2 just by being shown.
        const QSignalBlocker quiet(slider);
        // A stored offset of 25 puts the slider at its end, 20, while the text still reads "25.0",
        // the value in the design.
        const double shown = std::clamp(value, double(-kOffsetLimitMm), double(kOffsetLimitMm));
        slider->setValue(int(std::lround(shown)));
        slider->setToolTip(labelOneDecimal(shown));
        text->setText(labelOneDecimal(value));
    }
    selectData(horizontalAlign_, int(config.globalHorizontalAlign));
    selectData(verticalAlign_, int(config.globalVerticalAlign));
    updateZoom();
}

// Resets the zoom only if the viewport, the mode or the label size differs from the last time.
// Other changes, such as hiding the price, keep what the user has zoomed or dragged to.
void ProductLabelPage::updateZoom() {
    const auto &state = labels_->state();
    if (!state.labelData) return;
    const QSize viewport = zoom_->size();
    const QSize labelPx = labelPixels(state.config.size);
    if (viewport == zoomedViewport_ && actualSize_ == zoomedActual_ && labelPx == zoomedLabel_) return;
    zoomedViewport_ = viewport;
    zoomedActual_ = actualSize_;
    zoomedLabel_ = labelPx;
    // Applied from the event loop with the values captured now. Of several calls in a row the last
    // one wins, and a viewport without area leaves the zoom as it was.
    QTimer::singleShot(0, this, [this, viewport, labelPx, actual = actualSize_] {
        if (const auto t = zoomFor(viewport, labelPx, actual)) zoom_->setTransformation(*t);
    });
}

// Renders on every change but reports only when status or error text has changed, so editing the
// design after a print does not repeat the message.
void ProductLabelPage::onLabelState(const ProductLabelState &previous, const ProductLabelState &now) {
    render();
    if (previous.status == now.status && previous.errorMessage == now.errorMessage) return;
    // The count is fixed at 1 because this page prints through printLabel, which makes a single
    // label.
    if (now.status == ProductLabelStatus::success && now.isPrintSuccess)
        AppMessage::success(this, i18n(QStringLiteral("product.label.print_success"), {{QStringLiteral("count"), 1}}));
    else if (now.status == ProductLabelStatus::error && now.errorMessage)
        AppMessage::error(this, *now.errorMessage);
}

} // namespace product

#include "moc_product_label_page.cpp"
