/*
 * Keeps one string, text_, as the source of what the tile shows: refresh() derives the swatch, the
 * value line, the clear button and the dropper icon from it, and paintEvent() parses it again for
 * the border. The string changes only in setText(), whether the call comes from outside, from the
 * clear button or after a pick, and a real change emits textChanged. A left click released inside
 * the tile starts a detached coroutine that awaits the picker sheet and writes the colour back as
 * hex. Text that is no valid colour is kept and shown, just without a swatch colour.
 */
#include "feature/app_config/presentation/widgets/color_picker_field.h"
#include "core/theme/app_theme.h"

#include "core/state/detached.h"
#include "core/widgets/icon_font.h"
#include "feature/app_config/presentation/widgets/color_math.h"
#include "feature/app_config/presentation/widgets/color_picker_sheet.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace app_config {

namespace color_picker_field_detail {

constexpr QChar kColorize{0xE3B8};  // Material "colorize", an eyedropper

// The 34 x 34 swatch: the colour, or a plus sign without one.
class FieldSwatch final : public QWidget {
public:
    explicit FieldSwatch(QWidget *parent) : QWidget(parent) { setFixedSize(34, 34); }
    void setColor(std::optional<QColor> color) {
        color_ = color;
        update();
    }
    bool hasColor() const { return color_.has_value(); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen 1 wide is centred on its path, so the half-pixel inset keeps the outline inside
        // the widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QColor muted = palette().color(QPalette::PlaceholderText);
        p.setPen(QPen(color_ ? QColor(0, 0, 0, 40) : muted, 1));
        p.setBrush(color_ ? *color_ : QColor(Qt::transparent));
        p.drawRoundedRect(r, 8, 8);
        if (color_) return;
        p.setPen(QPen(muted, 2, Qt::SolidLine, Qt::RoundCap));
        // Two strokes of 14 crossing at (17, 17), the centre of the fixed 34 x 34 size; another
        // size needs other coordinates.
        p.drawLine(QPointF(17, 10), QPointF(17, 24));
        p.drawLine(QPointF(10, 17), QPointF(24, 17));
    }

private:
    std::optional<QColor> color_;
};

} // namespace color_picker_field_detail

using color_picker_field_detail::FieldSwatch;

ColorPickerField::ColorPickerField(QString label, bool optional, QWidget *parent)
    : QWidget(parent), optional_(optional) {
    setObjectName(QStringLiteral("colorPickerField"));
    setFixedHeight(58);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 8, 6);
    row->setSpacing(12);
    auto *swatch = new FieldSwatch(this);
    swatch_ = swatch;
    row->addWidget(swatch);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    label_ = new QLabel(label, this);
    QFont semi = label_->font();
    semi.setWeight(QFont::DemiBold);
    label_->setFont(semi);
    titleRow->addWidget(label_);
    if (optional_) {
        auto *chip = new QLabel(QStringLiteral("optional"), this);
        chip->setObjectName(QStringLiteral("optionalChip"));
        QFont small = chip->font();
        small = scaledFont(small, 0.8);
        chip->setFont(small);
        chip->setStyleSheet(QStringLiteral("QLabel#optionalChip { border-radius: 6px; padding: 0 6px;"
                                           " background: rgba(127,127,127,40); }"));
        titleRow->addWidget(chip);
    }
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    value_ = new QLabel(this);
    value_->setObjectName(QStringLiteral("colorFieldValue"));
    texts->addWidget(value_);
    row->addLayout(texts, 1);
    if (optional_) {
        clear_ = new QToolButton(this);
        clear_->setObjectName(QStringLiteral("colorFieldClear"));
        clear_->setAutoRaise(true);
        clear_->setAccessibleName(QStringLiteral("Clear"));
        clear_->setIcon(materialGlyphIcon(icon_glyph::close, palette().color(QPalette::PlaceholderText), 18));
        // Clearing goes through setText() so that the tile is refreshed and listeners hear of it.
        connect(clear_, &QToolButton::clicked, this, [this] { setText(QString()); });
        row->addWidget(clear_);
    }
    dropper_ = new QLabel(this);
    dropper_->setFixedSize(24, 24);
    row->addWidget(dropper_);
    // Needed here because setText() returns early for an empty string while text_ is still empty,
    // so the hint and the icons would otherwise stay unset.
    refresh();
}

void ColorPickerField::setText(const QString &text) {
    // Equal text ends here without a signal, so a listener that writes the same text back does not
    // start a loop.
    if (text == text_) return;
    text_ = text;
    refresh();
    Q_EMIT textChanged(text_);
}

QColor ColorPickerField::initialColor() const { return parseHexColor(text_).value_or(QColor(0xFFB300)); }

// swatch_ is declared as a plain QWidget because FieldSwatch is known only in this file; the cast
// holds as the constructor stores nothing else there.
bool ColorPickerField::showsSwatch() const { return static_cast<FieldSwatch *>(swatch_)->hasColor(); }

// Handles three states: blank text shows the hint, valid text shows its colour, and other text is
// shown as typed but in capitals. "abc", for example, reads "ABC" beside the plus sign, with the
// dropper in the placeholder colour and the clear button, if there is one, visible.
void ColorPickerField::refresh() {
    const auto color = parseHexColor(text_);
    static_cast<FieldSwatch *>(swatch_)->setColor(color);
    const bool blank = text_.trimmed().isEmpty();
    if (blank) {
        value_->setFont(font());
        value_->setText(QStringLiteral("Tap to pick a color"));
    } else {
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // A shade smaller than the field's own text, in whichever unit that text is sized.
        const QFont near = scaledFont(font(), 0.95);
        // QFont reports -1 for the unit it was not sized in, so only the unit in use is copied.
        if (near.pixelSize() > 0) fixed.setPixelSize(near.pixelSize());
        else if (near.pointSizeF() > 0) fixed.setPointSizeF(near.pointSizeF());
        value_->setFont(fixed);
        // Capitals are for display only; text_ keeps the case it was given.
        value_->setText(text_.toUpper());
    }
    QPalette muted = value_->palette();
    muted.setColor(QPalette::WindowText, palette().color(QPalette::PlaceholderText));
    value_->setPalette(muted);
    if (clear_) clear_->setVisible(!blank);
    const QColor dropperColor = color.value_or(palette().color(QPalette::PlaceholderText));
    dropper_->setPixmap(materialGlyphIcon(color_picker_field_detail::kColorize, dropperColor, 22).pixmap(22, 22));
    // The border is painted by the tile itself, so it needs its own repaint besides those of the
    // child widgets.
    update();
}

void ColorPickerField::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto color = parseHexColor(text_);
    QColor border = color ? *color : palette().color(QPalette::Mid);
    if (color) border.setAlpha(140);
    p.setPen(QPen(border, color ? 1.5 : 1));
    p.setBrush(palette().color(QPalette::Base));
    // The inset is half of the wider 1.5 pen, so the outline of a coloured tile is not cut at the
    // edges.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
}

void ColorPickerField::mouseReleaseEvent(QMouseEvent *event) {
    // The release also arrives after the pointer was dragged off the tile, so the position check
    // lets the user cancel a press.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) openPicker();
    QWidget::mouseReleaseEvent(event);
}

void ColorPickerField::openPicker() {
    // The field may be destroyed while the sheet is open; the QPointer then turns null and the
    // result is dropped.
    QPointer<ColorPickerField> self(this);
    // The pointer and the colour are passed as parameters, not captured: a coroutine copies its
    // parameters into its frame, while captures would die with the temporary lambda at the first
    // suspension.
    detached(
        [](QPointer<ColorPickerField> field, QColor initial) -> QCoro::Task<> {
            const auto picked = co_await ColorPickerSheet::pick(field, initial);
            if (field && picked) field->setText(colorToHex(*picked));
        }(self, initialColor()),
        "[ColorPickerField]");
}

} // namespace app_config
