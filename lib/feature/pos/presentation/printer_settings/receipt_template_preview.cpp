/*
 * Draws a scaled sketch of a receipt template on a white 200-pixel sheet inside a scroll area.
 * setTemplate clears the sheet, takes the ordered list from drawnElements and turns each element
 * into one row widget through elementRow. An element with sample text becomes styled labels by way
 * of sampleText and textRowStyle; the others become grey boxes, rules, bars or gaps. The functions
 * in template_preview hold the sizing and choice rules and create no widgets, while the unnamed
 * namespace below them builds the labels, boxes and symbol. Values are samples or the element's
 * own input, so no sale data is needed.
 */
#include "feature/pos/presentation/printer_settings/receipt_template_preview.h"

#include "feature/pos/presentation/printer_settings/detail_widgets.h"
#include "feature/pos/presentation/printer_settings/receipt_element_types.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pos {

namespace template_preview {

// Turns six hexadecimal digits, with or without "#", into an opaque colour. Missing or malformed
// text gives nullopt, which previewTextRow takes as "keep the default text colour".
std::optional<QColor> parseColor(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    QString digits = *text;
    digits.remove(QLatin1Char('#'));
    if (digits.size() != 6) return std::nullopt;
    bool ok = false;
    const uint rgb = digits.toUInt(&ok, 16);
    // toUInt accepts a sign or "0x"; only six plain hexadecimal digits count.
    const bool allHex = std::all_of(digits.begin(), digits.end(), [](QChar c) { return isxdigit(c.toLatin1()); });
    if (!ok || !allHex) return std::nullopt;
    // fromRgba reads the top byte as alpha, so it has to be filled in: "#1A2B3C" becomes
    // 0xFF1A2B3C. Without it the text would be fully transparent.
    return QColor::fromRgba(0xFF000000u | rgb);
}

// 1.6 pixels per millimetre, held to 18–90 so that the box stays readable and does not swamp the
// sheet. 20 mm gives 32 pixels; heights below 11.25 mm or above 56.25 mm no longer change it.
int logoBoxHeight(double logoHeightMm) {
    return int(std::lround(std::clamp(logoHeightMm * 1.6, 18.0, 90.0)));
}

// Scaled so that 25 mm gives 40 pixels; 30 mm gives 48. Unlike the logo and image boxes, the
// result is not clamped here.
int qrSquareSide(double qrSizeMm) { return int(std::lround(qrSizeMm / 25.0 * 40.0)); }

// A missing side counts as 80 mm wide or 30 mm high, giving 96 by 36 pixels. Each side is clamped
// on its own, so an extreme size loses its proportions: 200 by 20 mm becomes 180 by 24. The 180
// limit keeps the box within the sheet's side margins.
QSize imageBoxSize(std::optional<double> widthMm, std::optional<double> heightMm) {
    const double width = std::clamp(widthMm.value_or(80.0) * 1.2, 20.0, 180.0);
    const double height = std::clamp(heightMm.value_or(30.0) * 1.2, 10.0, 80.0);
    return {int(std::lround(width)), int(std::lround(height))};
}

// Resolves the element's optional settings into values previewTextRow can use directly. An
// explicit font size wins over baseSize, so a larger base for a double-height row matters only
// when no size is set.
TextRowStyle textRowStyle(const ReceiptTemplateElement &element, double baseSize) {
    TextRowStyle style;
    style.size = element.fontSize.value_or(baseSize);
    style.weight = element.bold ? 700 : 400;
    style.lineHeight = element.doubleHeight ? 1.8 : 1.3;
    style.letterSpacing = element.letterSpacing;
    // The match is exact; an absent or different family falls to the fixed-pitch font in
    // previewFont.
    style.serif = element.fontFamily == QStringLiteral("Serif");
    style.color = parseColor(element.fontColor);
    // The spacing is split between top and bottom: 6 gives 3 on each side, and an unset value
    // gives 1 on each side.
    style.spaceAround = element.lineSpacing ? *element.lineSpacing / 2.0 : 1.0;
    style.alignment = element.alignment;
    return style;
}

namespace {

// An empty input counts as unset. The prefix goes only before a real value, so a phone row reads
// "Tel: 123" or "[ Phone ]", never "Tel: [ Phone ]".
QString previewValueOr(const ReceiptTemplateElement &element, const QString &prefix, const QString &placeholder) {
    if (element.inputValue && !element.inputValue->isEmpty()) return prefix + *element.inputValue;
    return placeholder;
}

} // namespace

// Gives the text rows of an element and, for some types, their base font size. A nullopt result is
// what sends elementRow on to its drawn shapes. The amounts agree with each other: $3.50 plus
// $0.35 tax is $3.85, and $5.00 received leaves $1.15 change.
std::optional<SampleText> sampleText(const ReceiptTemplateElement &element) {
    using T = ReceiptElementType;
    const double big = element.doubleHeight ? 12 : 9;
    switch (element.type) {
    case T::storeName:
        return SampleText{{previewValueOr(element, {}, QStringLiteral("[ Store Name ]"))}, element.doubleHeight ? 13.0 : 9.0};
    case T::storeNameKhmer: return SampleText{{previewValueOr(element, {}, QStringLiteral("[ ឈ្មោះហាង ]"))}};
    case T::address: return SampleText{{previewValueOr(element, {}, QStringLiteral("[ Address ]"))}};
    case T::addressKhmer: return SampleText{{previewValueOr(element, {}, QStringLiteral("[ អាសយដ្ឋាន ]"))}};
    case T::phone: return SampleText{{previewValueOr(element, QStringLiteral("Tel: "), QStringLiteral("[ Phone ]"))}};
    case T::taxId: return SampleText{{previewValueOr(element, QStringLiteral("VAT: "), QStringLiteral("[ Tax ID ]"))}};
    case T::itemsList:
        return SampleText{{QStringLiteral("2x Product Name   $2.00"), QStringLiteral("1x Another Item   $1.50")}};
    case T::subtotal: return SampleText{{QStringLiteral("Subtotal:          $3.50")}};
    case T::discountLine: return SampleText{{QStringLiteral("Discount:         -$0.00")}};
    case T::taxLine: return SampleText{{QStringLiteral("Tax (10%):         $0.35")}};
    case T::totalLine: return SampleText{{QStringLiteral("Total Dollar:      $3.85")}, big};
    case T::khrTotalLine: return SampleText{{QStringLiteral("Total Riels:    ៛15,785")}, big};
    case T::paymentMethodLine: return SampleText{{QStringLiteral("Payment:            CASH")}};
    case T::cashReceivedLine: return SampleText{{QStringLiteral("Received:          $5.00")}};
    case T::changeLine: return SampleText{{QStringLiteral("Change:            $1.15")}};
    case T::loyaltyInfo: return SampleText{{QStringLiteral("Points Earned: +10 pts")}};
    case T::customText: return SampleText{{element.customText.value_or(QStringLiteral("[ Custom Text ]"))}};
    case T::footer: return SampleText{{previewValueOr(element, {}, QStringLiteral("[ Footer Message ]"))}};
    case T::receiptNumber: return SampleText{{QStringLiteral("Receipt#: INV-20260101-001")}};
    case T::transactionDate: return SampleText{{QStringLiteral("Date    : 01/01/2026 08:30")}};
    case T::transactionId: return SampleText{{QStringLiteral("Txn ID  : TXN-0000001")}};
    case T::cashierName: return SampleText{{QStringLiteral("Cashier : Demo User")}};
    case T::logo:
    case T::divider:
    case T::barcode:
    case T::qrCode:
    case T::customImage:
    // The types without text are listed instead of using a default, so a compiler that checks enum
    // switches can point out a newly added type.
    case T::blankLine: break;
    }
    return std::nullopt;
}

// Puts the logo first wherever it stands in the list, and showLogo alone decides whether it
// appears; its own visible flag is not consulted. The rest keep their order. For store name, logo,
// hidden divider, footer with showLogo on, the result is logo, store name, footer.
QList<ReceiptTemplateElement> drawnElements(const QList<ReceiptTemplateElement> &elements, bool showLogo) {
    QList<ReceiptTemplateElement> drawn;
    if (showLogo) {
        const auto logo = std::find_if(elements.begin(), elements.end(),
                                       [](const auto &e) { return e.type == ReceiptElementType::logo; });
        if (logo != elements.end()) drawn.append(*logo);
    }
    // Logos are skipped here even when visible, otherwise the one added above would be drawn
    // twice.
    for (const auto &element : elements)
        if (element.visible && element.type != ReceiptElementType::logo) drawn.append(element);
    return drawn;
}

} // namespace template_preview

using namespace template_preview;

namespace {

const QColor kPreviewBoxGrey(0xEE, 0xEE, 0xEE);
// Black at 54 % opacity, which blends with whatever lies beneath; on the white sheet it looks mid
// grey.
const QColor kPreviewMidGrey = QColor::fromRgbF(0, 0, 0, 0.54);

Qt::Alignment previewAlignment(TextAlignLabel alignment) {
    switch (alignment) {
    case TextAlignLabel::left: return Qt::AlignLeft;
    case TextAlignLabel::center: return Qt::AlignHCenter;
    case TextAlignLabel::right: return Qt::AlignRight;
    case TextAlignLabel::justify: return Qt::AlignJustify;
    }
    return Qt::AlignLeft;
}

// Sizes are logical pixels: the sketch is a 200-pixel sheet, not a page in points.
QFont previewFont(double size, bool serif) {
    // The fixed-pitch font keeps the space-padded columns of the sample rows in place; the serif
    // font does not.
    QFont font = serif ? QFont(QStringLiteral("serif")) : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(serif ? QFont::Serif : QFont::TypeWriter);
    // setPixelSize takes a whole number above zero, so the size is rounded and raised to at least
    // 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    return font;
}

// A text row styled from its element; the extra space above and below is the label's margin.
QLabel *previewTextRow(const QString &text, const TextRowStyle &style, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("previewText"));
    QFont font = previewFont(style.size, style.serif);
    // The 400 and 700 set by textRowStyle are Qt 6's own values for normal and bold, so a plain
    // cast is enough.
    font.setWeight(QFont::Weight(style.weight));
    if (style.letterSpacing) font.setLetterSpacing(QFont::AbsoluteSpacing, *style.letterSpacing);
    label->setFont(font);
    if (style.color) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, *style.color);
        label->setPalette(palette);
    }
    label->setAlignment(previewAlignment(style.alignment) | Qt::AlignVCenter);
    label->setWordWrap(true);
    const int space = int(std::lround(style.spaceAround));
    label->setContentsMargins(0, space, 0, space);
    // The font's height is divided by 1.15 to approximate the bare size before the line factor is
    // applied. A height of 12 gives 14 pixels at factor 1.3 and 19 at 1.8, so double height shows
    // as a taller row, not as stretched letters.
    const int line = int(std::ceil(QFontMetricsF(font).height() / 1.15 * style.lineHeight));
    // The margins lie inside the label, so both are added to the line height. It is a minimum, not
    // a fixed height, because wrapped text needs room to grow.
    label->setMinimumHeight(line + 2 * space);
    return label;
}

QLabel *previewGreyBox(QSize size, QWidget *parent) {
    auto *box = new QLabel(parent);
    box->setFixedSize(size);
    box->setAlignment(Qt::AlignCenter);
    // A child widget does not paint its own background by default; without this the Window colour
    // set below would not show.
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, kPreviewBoxGrey);
    box->setPalette(palette);
    return box;
}

// A box centred in the sheet's width with the given space above and below.
QWidget *previewCentred(QWidget *content, int space, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, space, 0, space);
    layout->setSpacing(0);
    // Boxes arrive here without a parent, or with a different one; from now on the row owns the
    // content and deletes it with itself.
    content->setParent(row);
    layout->addWidget(content, 0, Qt::AlignHCenter);
    return row;
}

// The symbol drawn in the QR box: three finder squares and a few modules.
QPixmap previewQrSymbol(int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    const QColor ink(0x42, 0x42, 0x42);
    // Kept as a fraction so that the grid fills the whole pixmap: 24 pixels give modules of about
    // 3.43.
    const double m = side / 7.0;
    auto finder = [&](double x, double y) {
        painter.setBrush(ink);
        painter.drawRect(QRectF(x, y, 3 * m, 3 * m));
        // Painted in the grey of the box behind it so that it reads as a hole, leaving a dark ring
        // half a module thick around the centre square.
        painter.setBrush(kPreviewBoxGrey);
        painter.drawRect(QRectF(x + m / 2, y + m / 2, 2 * m, 2 * m));
        painter.setBrush(ink);
        painter.drawRect(QRectF(x + m, y + m, m, m));
    };
    finder(0, 0);
    finder(4 * m, 0);
    finder(0, 4 * m);
    // These squares rely on the dark brush that the last finder call leaves set.
    painter.drawRect(QRectF(4 * m, 4 * m, m, m));
    painter.drawRect(QRectF(6 * m, 5 * m, m, m));
    painter.drawRect(QRectF(5 * m, 6 * m, m, m));
    return pixmap;
}

} // namespace

DashLinePainter::DashLinePainter(bool dots, QWidget *parent) : QWidget(parent), dots_(dots) {}

void DashLinePainter::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(kPreviewMidGrey, 1.0);
    // Both caps add half the pen width at each end, so a 5-pixel dash covers 6 of its 8-pixel step
    // and a 0.5-pixel dot covers 1.5 of its 3.
    pen.setCapStyle(dots_ ? Qt::RoundCap : Qt::SquareCap);
    painter.setPen(pen);
    const double y = height() / 2.0;
    const double segment = dots_ ? 0.5 : 5.0;
    const double step = dots_ ? 3.0 : 8.0;
    for (double x = 0; x < width(); x += step) painter.drawLine(QPointF(x, y), QPointF(x + segment, y));
}

ReceiptTemplatePreview::ReceiptTemplatePreview(QWidget *parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("receiptTemplatePreview"));
    // Lets the pane fill the viewport, which the centring and the stretch below the sheet depend
    // on.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    auto *pane = new QWidget;
    auto *paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(16, 16, 16, 16);

    auto *sheet = new QFrame(pane);
    sheet->setObjectName(QStringLiteral("previewSheet"));
    sheet->setFixedWidth(200);
    // The selector names the sheet alone; a rule without it would pass to the child rows and give
    // each of them a border.
    sheet->setStyleSheet(QStringLiteral("#previewSheet { background: white; border: 1px solid #E0E0E0; }"));
    auto *shadow = new QGraphicsDropShadowEffect(sheet);
    shadow->setBlurRadius(4);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 30));
    sheet->setGraphicsEffect(shadow);
    rows_ = new QVBoxLayout(sheet);
    rows_->setContentsMargins(8, 12, 8, 12);
    rows_->setSpacing(0);
    sheet_ = sheet;

    paneLayout->addWidget(sheet, 0, Qt::AlignHCenter | Qt::AlignTop);
    paneLayout->addStretch(1);
    setWidget(pane);
}

void ReceiptTemplatePreview::setTemplate(const QList<ReceiptTemplateElement> &elements, bool showLogo,
                                         double logoHeightMm) {
    // The sheet is rebuilt in full on each call, so old rows must go first or the new ones would
    // be appended below them.
    detail_ui::clearLayoutRows(rows_);
    for (const auto &element : drawnElements(elements, showLogo)) {
        QWidget *row = elementRow(element, logoHeightMm);
        // Named by type, so two elements of the same type share one object name.
        row->setObjectName(QStringLiteral("preview_") + enumName(element.type));
        rows_->addWidget(row);
    }
}

QWidget *ReceiptTemplatePreview::elementRow(const ReceiptTemplateElement &element, double logoHeightMm) {
    using T = ReceiptElementType;
    // Text elements are finished here, with one label per sample row; the items list has two. Only
    // types without sample text reach the switch.
    if (const auto sample = sampleText(element)) {
        const TextRowStyle style = textRowStyle(element, sample->baseSize);
        auto *row = new QWidget(sheet_);
        auto *layout = new QVBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (const QString &text : sample->rows) layout->addWidget(previewTextRow(text, style, row));
        return row;
    }
    switch (element.type) {
    case T::logo: {
        QLabel *box = previewGreyBox({180, logoBoxHeight(logoHeightMm)}, nullptr);
        box->setObjectName(QStringLiteral("previewBox"));
        // The placeholder text is set only when showImageFileIn returns false; the box keeps its
        // size either way.
        if (!showImageFileIn(box, element.imagePath)) {
            box->setText(QStringLiteral("[ Logo ]"));
            box->setFont(previewFont(9, false));
        }
        return previewCentred(box, 4, sheet_);
    }
    case T::customImage: {
        QLabel *box = previewGreyBox(imageBoxSize(element.imageWidthMm, element.imageHeightMm), nullptr);
        box->setObjectName(QStringLiteral("previewBox"));
        if (!showImageFileIn(box, element.imagePath)) {
            // A layout inside the box would shrink it to the symbol; the label centres its text.
            detail_ui::setGlyph(box, detail_ui::glyph::image, 20);
        }
        return previewCentred(box, 4, sheet_);
    }
    case T::qrCode: {
        const int side = qrSquareSide(element.qrSizeMm);
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        QLabel *square = previewGreyBox({side, side}, column);
        square->setObjectName(QStringLiteral("previewBox"));
        // The symbol takes 60 % of the square and the label centres it: 25 mm gives a 40-pixel
        // square, a 24-pixel symbol and 8 pixels of grey on each side.
        square->setPixmap(previewQrSymbol(int(std::lround(side * 0.6))));
        QString caption;
        switch (element.qrDataSource) {
        case QrDataSource::transactionId: caption = QStringLiteral("Txn ID"); break;
        case QrDataSource::receiptNumber: caption = QStringLiteral("Receipt#"); break;
        case QrDataSource::storeUrl: caption = QStringLiteral("Store URL"); break;
        // A custom code shows its own data as the caption, or "Custom" when none is set.
        case QrDataSource::custom: caption = element.qrCustomData.value_or(QStringLiteral("Custom")); break;
        }
        auto *label = new QLabel(caption, column);
        label->setObjectName(QStringLiteral("previewCaption"));
        label->setFont(previewFont(7, false));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, kPreviewMidGrey);
        label->setPalette(palette);
        layout->addWidget(square, 0, Qt::AlignHCenter);
        layout->addWidget(label, 0, Qt::AlignHCenter);
        return previewCentred(column, 4, sheet_);
    }
    case T::barcode: {
        auto *bar = new QLabel(QStringLiteral("||| |||| ||| ||||"), sheet_);
        bar->setFixedHeight(28);
        bar->setAlignment(Qt::AlignCenter);
        bar->setFont(previewFont(8, false));
        bar->setAutoFillBackground(true);
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Window, QColor(0xF5, 0xF5, 0xF5));
        bar->setPalette(palette);
        return bar;
    }
    case T::blankLine: {
        auto *space = new QWidget(sheet_);
        space->setFixedHeight(6);
        return space;
    }
    case T::divider: {
        auto *row = new QWidget(sheet_);
        auto *layout = new QVBoxLayout(row);
        layout->setContentsMargins(0, 2, 0, 2);
        QWidget *line = nullptr;
        // Dashes and dots need painting, in a strip 6 pixels high with the line through its
        // middle. Other styles are a plain filled widget, 2 pixels high for bold and 1 otherwise.
        if (element.lineStyle == LineStyle::dashed || element.lineStyle == LineStyle::dotted) {
            line = new DashLinePainter(element.lineStyle == LineStyle::dotted, row);
            line->setFixedHeight(6);
        } else {
            const bool bold = element.lineStyle == LineStyle::bold;
            line = new QWidget(row);
            line->setFixedHeight(bold ? 2 : 1);
            line->setAutoFillBackground(true);
            QPalette palette = line->palette();
            palette.setColor(QPalette::Window, bold ? QColor(0x21, 0x21, 0x21) : QColor(0x9E, 0x9E, 0x9E));
            line->setPalette(palette);
        }
        layout->addWidget(line);
        return row;
    }
    default: break;
    }
    // An empty widget instead of null, because setTemplate names and adds the result without
    // checking it.
    return new QWidget(sheet_);
}

} // namespace pos

#include "moc_receipt_template_preview.cpp"
