/*
 * Edits one HSV value, hsv_, through an area, a hue strip, presets and a hex entry. The three
 * custom controls draw what they are given and report a gesture through a callback; setHsv()
 * stores the new value and refresh() pushes it back to them and to the swatches, the caption and
 * the Apply button. Typed hex goes through applyHexInput() instead, which changes the value but
 * leaves the entry alone. pick() shows the sheet, awaits its result and turns that into a colour
 * or none. Holding HSV rather than RGB keeps the hue while saturation or value is zero.
 */
#include "feature/app_config/presentation/widgets/color_picker_sheet.h"
#include "core/theme/app_theme.h"

#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace app_config {

namespace color_picker_sheet_detail {

// Handle size of both the area and the hue strip. The 12 in their thumbRect() is half of it, and
// the limits of -4 and width - 20 let it overhang an edge by 4, so these numbers change together.
constexpr int kThumb = 24;

// A filled rounded square (or circle) of one colour.
class Swatch final : public QWidget {
public:
    Swatch(int size, int radius, QWidget *parent) : QWidget(parent), radius_(radius) { setFixedSize(size, size); }
    void setColor(const QColor &color) {
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 0, 0, 40), 1));
        p.setBrush(color_);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    }

private:
    QColor color_;
    int radius_;
};

void paintThumb(QPainter &p, const QRectF &r, const QColor &fill) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 50));
    // The shadow is drawn first, slightly larger and 1.5 lower, so that only its rim shows around
    // the handle.
    p.drawEllipse(r.translated(0, 1.5).adjusted(-1, -1, 1, 1));
    p.setBrush(fill);
    p.setPen(QPen(Qt::white, 3));
    // Half of the pen width of 3 is taken off each side, so the white ring ends exactly at the
    // edge of `r`.
    p.drawEllipse(r.adjusted(1.5, 1.5, -1.5, -1.5));
}

QFont fixedFont(int pointSize) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(pointSize);
    return font;
}

} // namespace color_picker_sheet_detail

using namespace color_picker_sheet_detail;

// ---- SvPicker

SvPicker::SvPicker(std::function<void(HsvColor)> onChange, QWidget *parent)
    : QWidget(parent), onChange_(std::move(onChange)) {
    setObjectName(QStringLiteral("svPicker"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setCursor(Qt::CrossCursor);
}

// Does not call onChange_, so the sheet can push a value here without starting another round of
// updates.
void SvPicker::setColor(const HsvColor &hsv) {
    hsv_ = hsv;
    update();
}

// Centres the handle on the point for the current saturation and value, then limits the overhang.
// In a 320 x 180 area, saturation 0.5 gives left 160 - 12 = 148, and value 1 gives top -12, which
// is raised to -4. The inner std::max keeps the upper limit from falling below -4 in an area
// narrower than 16, since std::clamp needs ordered limits.
QRect SvPicker::thumbRect() const {
    const int w = width(), h = height();
    const int left = std::clamp(int(std::lround(hsv_.saturation * w - 12)), -4, std::max(-4, w - 20));
    const int top = std::clamp(int(std::lround((1 - hsv_.value) * h - 12)), -4, std::max(-4, h - 20));
    return {left, top, kThumb, kThumb};
}

void SvPicker::resizeEvent(QResizeEvent *event) {
    // No hue is negative, so -1 makes the next paint rebuild the cached image.
    cachedHue_ = -1;
    QWidget::resizeEvent(event);
}

void SvPicker::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // The image is measured in device pixels, so a change of screen scale rebuilds it too. A
    // change of saturation or value alone reuses it and only moves the handle.
    if (cachedHue_ != hsv_.hue || cache_.size() != size() * devicePixelRatioF()) {
        cache_ = QImage(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        cache_.setDevicePixelRatio(devicePixelRatioF());
        cache_.fill(Qt::transparent);
        QPainter c(&cache_);
        c.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 12, 12);
        c.setClipPath(clip);
        // Two layers make up the HSV plane: white to the pure hue gives saturation, and black of
        // growing opacity over it gives value. For hue 0, the middle is about (255, 128, 128)
        // before and (128, 64, 64) after the black layer, which is saturation 0.5 and value 0.5.
        QLinearGradient across(0, 0, width(), 0);
        across.setColorAt(0, Qt::white);
        across.setColorAt(1, hsvToColor({hsv_.hue, 1, 1}));
        c.fillRect(rect(), across);
        QLinearGradient down(0, 0, 0, height());
        down.setColorAt(0, QColor(0, 0, 0, 0));
        down.setColorAt(1, QColor(0, 0, 0, 255));
        c.fillRect(rect(), down);
        cachedHue_ = hsv_.hue;
    }
    p.drawImage(0, 0, cache_);
    paintThumb(p, thumbRect(), hsvToColor(hsv_));
}

// Turns a point into saturation and value and keeps the hue: (80, 45) in a 320 x 180 area gives
// 0.25 and 0.75. The clamps matter because a drag goes on reporting positions outside the widget.
// hsv_ is not changed here; the handle moves once the owner answers with setColor().
void SvPicker::pick(QPointF at) {
    if (width() <= 0 || height() <= 0) return;
    HsvColor next = hsv_;
    next.saturation = std::clamp(at.x() / width(), 0.0, 1.0);
    next.value = std::clamp(1.0 - at.y() / height(), 0.0, 1.0);
    if (onChange_) onChange_(next);
}

void SvPicker::mousePressEvent(QMouseEvent *event) { pick(event->position()); }
void SvPicker::mouseMoveEvent(QMouseEvent *event) {
    if (event->buttons() & Qt::LeftButton) pick(event->position());
}

// ---- HueSlider

HueSlider::HueSlider(std::function<void(double)> onChange, QWidget *parent)
    : QWidget(parent), onChange_(std::move(onChange)) {
    setObjectName(QStringLiteral("hueSlider"));
    setFixedHeight(32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HueSlider::setHue(double hue) {
    hue_ = hue;
    update();
}

// Same placing as in the area, on one axis: hue 180 on a strip 320 wide gives left 160 - 12 = 148.
// The fixed top of 4 centres a handle of 24 in the height of 32.
QRect HueSlider::thumbRect() const {
    const int w = width();
    const int left = std::clamp(int(std::lround(hue_ / 360.0 * w - 12)), -4, std::max(-4, w - 20));
    return {left, 4, kThumb, kThumb};
}

void HueSlider::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient rainbow(0, 0, width(), 0);
    const QList<QColor> stops{QColor(0xFF0000), QColor(0xFFFF00), QColor(0x00FF00), QColor(0x00FFFF),
                              QColor(0x0000FF), QColor(0xFF00FF), QColor(0xFF0000)};
    // Seven evenly spaced stops lie 60 degrees apart, so the colour under a point agrees with the
    // linear mapping in pick() and thumbRect().
    for (int i = 0; i < stops.size(); ++i) rainbow.setColorAt(double(i) / double(stops.size() - 1), stops[i]);
    p.setPen(Qt::NoPen);
    p.setBrush(rainbow);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
    paintThumb(p, thumbRect(), hsvToColor({hue_, 1, 1}));
}

// Maps the strip's width to 0..360, so x = 80 of 320 gives 90. The right end stays 360 instead of
// wrapping to 0, though both are red; otherwise the handle would jump to the left end.
void HueSlider::pick(double x) {
    if (width() <= 0) return;
    if (onChange_) onChange_(std::clamp(x / width() * 360.0, 0.0, 360.0));
}

void HueSlider::mousePressEvent(QMouseEvent *event) { pick(event->position().x()); }
void HueSlider::mouseMoveEvent(QMouseEvent *event) {
    if (event->buttons() & Qt::LeftButton) pick(event->position().x());
}

// ---- ColorPresets

namespace color_picker_sheet_detail {
constexpr int kPreset = 32;
constexpr int kPresetGap = 9;
} // namespace color_picker_sheet_detail

// Built on the first call and shared afterwards. The order is that of the swatches on screen and
// of the indexes used by markedIndex() and swatchRect().
const QList<QColor> &ColorPresets::colors() {
    static const QList<QColor> presets = [] {
        QList<QColor> list;
        for (const uint rgb : {0xFFB300u, 0xFF6D00u, 0xFF3D00u, 0xD50000u, 0xE91E63u, 0x9C27B0u, 0x673AB7u, 0x3F51B5u,
                               0x2196F3u, 0x03A9F4u, 0x00BCD4u, 0x009688u, 0x4CAF50u, 0x8BC34Au, 0xCDDC39u, 0xFFEB3Bu,
                               0x795548u, 0x607D8Bu, 0x9E9E9Eu, 0x212121u, 0xFFFFFFu, 0x000000u, 0x1A237Eu, 0x880E4Fu})
            list << QColor(QRgb(rgb));
        return list;
    }();
    return presets;
}

ColorPresets::ColorPresets(std::function<void(QColor)> onSelect, QWidget *parent)
    : QWidget(parent), onSelect_(std::move(onSelect)) {
    setObjectName(QStringLiteral("colorPresets"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ColorPresets::setCurrent(const QColor &color) {
    current_ = color;
    update();
}

// Compares the 8-bit channels through rgb(), so a colour that went through HSV still matches its
// preset if it rounds to the same bytes.
int ColorPresets::markedIndex() const {
    const auto &list = colors();
    for (int i = 0; i < list.size(); ++i)
        if (list[i].rgb() == current_.rgb()) return i;
    return -1;
}

// The last column needs no gap after it, hence the one gap added to the width: 319 gives 328 / 41
// = 8 columns, 318 only 7. At least one column is returned, as callers divide by the result.
int ColorPresets::columns(int width) const { return std::max(1, (width + kPresetGap) / (kPreset + kPresetGap)); }

// Rounds the rows up and counts gaps only between them. With 24 presets, a width of 320 gives 8
// per row, so 3 rows and 3 * 32 + 2 * 9 = 114.
int ColorPresets::heightForWidth(int width) const {
    const int perRow = columns(width);
    const int rows = (int(colors().size()) + perRow - 1) / perRow;
    return rows * kPreset + (rows - 1) * kPresetGap;
}

// Painting and hit testing both use this, so they cannot drift apart. With 8 per row, index 10 is
// column 2 of row 1, at (82, 41).
QRect ColorPresets::swatchRect(int index) const {
    const int perRow = columns(width());
    return {(index % perRow) * (kPreset + kPresetGap), (index / perRow) * (kPreset + kPresetGap), kPreset, kPreset};
}

void ColorPresets::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int marked = markedIndex();
    // The Active group is named so that the ring keeps its colour while the window is inactive.
    const QColor primary = palette().color(QPalette::Active, QPalette::Highlight);
    for (int i = 0; i < colors().size(); ++i) {
        const QRectF r = QRectF(swatchRect(i)).adjusted(1, 1, -1, -1);
        p.setBrush(colors()[i]);
        p.setPen(i == marked ? QPen(primary, 2.5) : QPen(QColor(0, 0, 0, 40), 1));
        p.drawEllipse(r);
        if (i != marked) continue;
        p.setPen(QPen(isDarkColor(colors()[i]) ? Qt::white : QColor(0x212121), 2.2, Qt::SolidLine, Qt::RoundCap));
        QPainterPath tick;
        // The tick's points are fractions of the circle's box, so it scales with the swatch size.
        tick.moveTo(r.left() + r.width() * 0.28, r.top() + r.height() * 0.52);
        tick.lineTo(r.left() + r.width() * 0.44, r.top() + r.height() * 0.68);
        tick.lineTo(r.left() + r.width() * 0.73, r.top() + r.height() * 0.36);
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }
}

void ColorPresets::mouseReleaseEvent(QMouseEvent *event) {
    for (int i = 0; i < colors().size(); ++i)
        if (swatchRect(i).contains(event->position().toPoint())) {
            if (onSelect_) onSelect_(colors()[i]);
            return;
        }
}

// ---- ColorPickerSheet

ColorPickerSheet::ColorPickerSheet(const QColor &initial, QWidget *parent)
    : QWidget(parent), hsv_(colorToHsv(initial)) {
    setObjectName(QStringLiteral("colorPickerSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 16);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    auto *swatch = new Swatch(52, 14, this);
    swatch_ = swatch;
    header->addWidget(swatch);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Color Picker"), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold = scaledFont(bold, 1.2);
    title->setFont(bold);
    hexCaption_ = new QLabel(this);
    hexCaption_->setObjectName(QStringLiteral("colorPickerHex"));
    hexCaption_->setFont(fixedFont(11));
    titles->addWidget(title);
    titles->addWidget(hexCaption_);
    header->addLayout(titles, 1);
    close_ = new QPushButton(this);
    close_->setObjectName(QStringLiteral("colorPickerClose"));
    close_->setFlat(true);
    close_->setIcon(materialGlyphIcon(icon_glyph::close, palette().color(QPalette::WindowText), 22));
    close_->setAccessibleName(QStringLiteral("Close"));
    close_->setFixedSize(40, 40);
    header->addWidget(close_, 0, Qt::AlignTop);
    column->addLayout(header);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    auto *items = new QVBoxLayout(body);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(14);
    // The controls do not move their own handles: each gesture ends in setHsv(), whose refresh()
    // hands the new value back to them.
    sv_ = new SvPicker([this](HsvColor next) { setHsv(next); }, body);
    hue_ = new HueSlider(
        [this](double h) {
            // Only the hue is replaced, so saturation and value survive a drag along the strip,
            // even for a grey or black colour.
            HsvColor next = hsv_;
            next.hue = h;
            setHsv(next);
        },
        body);
    // A preset replaces the three components together, the hue included.
    presets_ = new ColorPresets([this](QColor c) { setHsv(colorToHsv(c)); }, body);
    auto *presetsCaption = new QLabel(QStringLiteral("Presets"), body);
    QFont caption = presetsCaption->font();
    caption.setBold(true);
    presetsCaption->setFont(caption);
    items->addWidget(sv_);
    items->addWidget(hue_);
    items->addWidget(presetsCaption);
    items->addWidget(presets_);

    auto *hexLabel = new QLabel(QStringLiteral("Hex value"), body);
    items->addWidget(hexLabel);
    auto *entryRow = new QHBoxLayout;
    auto *entrySwatch = new Swatch(28, 8, body);
    entrySwatch_ = entrySwatch;
    entryRow->addWidget(entrySwatch);
    hexEdit_ = new QLineEdit(body);
    hexEdit_->setObjectName(QStringLiteral("colorPickerHexEntry"));
    hexEdit_->setPlaceholderText(QStringLiteral("#RRGGBB"));
    hexEdit_->setMaxLength(7);
    hexEdit_->setFont(fixedFont(12));
    hexEdit_->setMinimumHeight(40);
    // Lets eventFilter() see a press in the entry, which marks the start of editing by hand.
    hexEdit_->installEventFilter(this);
    entryRow->addWidget(hexEdit_, 1);
    items->addLayout(entryRow);
    items->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    apply_ = new QPushButton(this);
    apply_->setObjectName(QStringLiteral("colorPickerApply"));
    apply_->setMinimumHeight(50);
    apply_->setCursor(Qt::PointingHandCursor);
    column->addWidget(apply_);

    hexEdit_->setText(colorToHex(currentColor()));
    // textEdited comes from typing and not from setText(), so the entry updates made by setHsv()
    // do not return here as input.
    connect(hexEdit_, &QLineEdit::textEdited, this, [this](const QString &text) { applyHexInput(text); });
    // Return ends editing, and from then on the other controls may overwrite the entry again. The
    // text is applied but not rewritten.
    connect(hexEdit_, &QLineEdit::returnPressed, this, [this] {
        editing_ = false;
        applyHexInput(hexEdit_->text());
    });
    // ModalSheet::of() is checked because the widget can also exist outside a sheet; Apply then
    // does nothing. The colour travels as a QVariant, which pick() unpacks.
    connect(apply_, &QPushButton::clicked, this, [this] {
        if (auto *sheet = ModalSheet::of(this)) sheet->closeWith(QVariant::fromValue(currentColor()));
    });
    connect(close_, &QPushButton::clicked, this, [this] {
        if (auto *sheet = ModalSheet::of(this)) sheet->closeWith();
    });
    refresh();
}

// `context` must not be null, since its window sets the height: 87 % of it, so 696 for a window of
// 800. After the await only the result is used, not the content or the sheet, which may be gone by
// then.
QCoro::Task<std::optional<QColor>> ColorPickerSheet::pick(QWidget *context, QColor initial) {
    auto *content = new ColorPickerSheet(initial);
    content->setFixedHeight(int(std::lround(context->window()->height() * 0.87)));
    auto *sheet = ModalSheet::show(context, content, {.dragToDismiss = true, .showDragHandle = true, .scrollControlled = true});
    const QVariant result = co_await sheet->result();
    // A result that holds no colour means the sheet was closed without Apply.
    if (!result.isValid() || !result.canConvert<QColor>()) co_return std::nullopt;
    co_return result.value<QColor>();
}

// Only watches: the press is noted and then passed on, so the line edit still places its cursor.
// editing_ stays set until Return is pressed in the entry.
bool ColorPickerSheet::eventFilter(QObject *watched, QEvent *event) {
    if (watched == hexEdit_ && event->type() == QEvent::MouseButtonPress) editing_ = true;
    return QWidget::eventFilter(watched, event);
}

// Entry point for changes from the controls and from outside. While the user is editing, the entry
// keeps their text and the rest of the sheet still follows the new value.
void ColorPickerSheet::setHsv(const HsvColor &hsv) {
    hsv_ = hsv;
    if (!editing_) hexEdit_->setText(colorToHex(currentColor()));
    refresh();
}

// Accepts the digits with or without "#", so "ff6d00" is read as "#ff6d00". Unfinished text such
// as "#FF6" does not parse and leaves the last colour standing. The entry is not rewritten, which
// would disturb the cursor during typing.
void ColorPickerSheet::applyHexInput(const QString &text) {
    const QString withHash = text.startsWith(u'#') ? text : QStringLiteral("#") + text;
    const auto color = parseHexColor(withHash);
    if (!color) return;
    hsv_ = colorToHsv(*color);
    refresh();
}

// Pushes the state outwards only. The setters called here do not invoke the callbacks, so there is
// no recursion; the hex entry is left to setHsv().
void ColorPickerSheet::refresh() {
    const QColor color = currentColor();
    const QString hex = colorToHex(color);
    // Both members are declared as QWidget because Swatch is local to this file; the constructor
    // assigns only Swatch objects to them.
    static_cast<Swatch *>(swatch_)->setColor(color);
    static_cast<Swatch *>(entrySwatch_)->setColor(color);
    hexCaption_->setText(hex);
    // The handles take hsv_ itself and not the rounded RGB colour: grey and black carry no hue, so
    // deriving it from them would make the hue handle jump.
    sv_->setColor(hsv_);
    hue_->setHue(hsv_.hue);
    presets_->setCurrent(color);
    apply_->setText(QStringLiteral("Apply  ") + hex);
    // The button is filled with the chosen colour, so its label switches between white and
    // near-black to stay readable.
    const QColor label = isDarkColor(color) ? QColor(Qt::white) : QColor(0x1C1B1F);
    apply_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid rgba(0,0,0,40);"
                                         " border-radius: 12px; font-weight: bold; }")
                              .arg(color.name(), label.name()));
}

} // namespace app_config
