/*
 * Builds the small parts the product screens are drawn from: cards, text rows, chips, badges and
 * tiles, and shortens text to a number of lines. The builder functions create a widget under the
 * given parent, which then owns it, and style it through style sheets whose translucent colours
 * come from cssColor. Several parts also store their content as dynamic properties, so it can be
 * read without searching their labels. ProductDetailCard builds its header once and keeps a
 * separate content layout, which clearContent empties before the card is filled again.
 */
#include "feature/product/presentation/detail/product_detail_controls.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icon_font.h"
#include "feature/product/presentation/detail/product_detail_format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace product {

QColor primaryColor() { return AppColorScheme::light().primary; }
// QColor ignores the alpha byte of a plain number, so six hex digits give an opaque colour.
QColor mutedTextColor() { return QColor(0x757575); }

// The alpha argument replaces the colour's own alpha and is written with two decimals, always with
// a point whatever the locale. The muted grey at 0.1 becomes "rgba(117,117,117,0.10)"; finer steps
// than a hundredth are rounded.
QString cssColor(const QColor &color, double alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(alpha, 'f', 2));
}

// The glyph is an ordinary character that shows as an icon only in the icon font, so the family is
// part of the style. color.name() has no alpha part, so a translucent colour comes out opaque.
QLabel *iconLabel(QChar glyph, int size, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(QString(glyph), parent);
    label->setStyleSheet(QStringLiteral("font-family:'%1';font-size:%2px;color:%3;background:transparent;")
                             .arg(materialIconFontFamily())
                             .arg(size)
                             .arg(color.name()));
    return label;
}

QFrame *detailDivider(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("detailDivider"));
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:#E0E0E0;border:none;"));
    return line;
}

QLabel *smallHeading(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-size:13px;font-weight:600;"));
    return label;
}

ProductDetailCard::ProductDetailCard(const QString &title, QChar icon, QWidget *parent)
    : QFrame(parent), title_(title) {
    // The style rule below selects on this property. That keeps the white box and its outline on
    // the card and off the labels and dividers inside, which are QFrames too.
    setProperty("productDetailCard", true);
    setStyleSheet(QStringLiteral("QFrame[productDetailCard=\"true\"]{background:white;border:1px solid #E0E0E0;"
                                 "border-radius:16px;}"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(iconLabel(icon, 20, primaryColor(), this));
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("cardTitle"));
    heading->setStyleSheet(QStringLiteral("font-size:15px;font-weight:600;border:none;"));
    header->addWidget(heading, 1);
    column->addLayout(header);
    // Content gets a layout of its own below the header, so clearing it leaves the icon and title
    // in place.
    content_ = new QVBoxLayout;
    content_->setSpacing(10);
    column->addLayout(content_);
}

namespace {
// A card is drawn again from inside a handler of one of its own controls (a switch's toggled, a
// button's clicked): the old controls leave the card at once but die only after that handler.
void clearLayout(QLayout *layout) {
    // takeAt hands over the item, so it is deleted here. Deleting a widget's item leaves the
    // widget alive, which is why widgets are handled separately. For a nested layout the item is
    // the layout itself, and its widgets belong to the card, not to the layout, so it has to be
    // emptied before it is deleted. A spacer is neither and is simply deleted.
    while (auto *item = layout->takeAt(0)) {
        if (auto *widget = item->widget()) {
            // A widget without a parent is a window of its own, so it is hidden before it is
            // detached. deleteLater then frees it once control is back in the event loop.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        if (auto *inner = item->layout()) clearLayout(inner);
        delete item;
    }
}

// One tint gives both fill and outline, told apart only by their opacities. The text colour is
// separate, so a badge can set white or dark text on a coloured ground.
QLabel *detailPill(const QString &text, const QColor &textColor, const QColor &tint, double fill, double border,
             QWidget *parent, bool bold = false) {
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color:%1;background:%2;border:1px solid %3;border-radius:10px;"
                                        "padding:2px 8px;font-size:12px;font-weight:%4;")
                             .arg(cssColor(textColor), cssColor(tint, fill), cssColor(tint, border))
                             .arg(bold ? 700 : 600));
    // Maximum makes the size hint the upper limit, so a layout with room to spare does not stretch
    // the pill beyond its text.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}
} // namespace

void ProductDetailCard::clearContent() { clearLayout(content_); }

namespace {
// A row's box that tests and screen readers can ask for what it says.
QWidget *describedBox(const char *name, const QString &label, const QString &value, QWidget *parent) {
    auto *box = new QWidget(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setProperty("label", label);
    box->setProperty("value", value);
    return box;
}

QLabel *captionLabel(const QString &label, QWidget *parent) {
    auto *name = new QLabel(label, parent);
    name->setStyleSheet(QStringLiteral("color:%1;font-size:12px;").arg(mutedTextColor().name()));
    return name;
}
} // namespace

// The trailing widget may be null. If given, it moves under the row, which then owns it, and stays
// at its own width while the texts take the rest.
QWidget *infoRow(const QString &label, const QString &value, QWidget *trailing, QWidget *parent) {
    auto *row = describedBox("infoRow", label, value, parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = captionLabel(label, row);
    auto *text = new QLabel(value, row);
    text->setObjectName(QStringLiteral("infoValue"));
    text->setWordWrap(true);
    // Lets the user mark the value with the mouse and copy it.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setStyleSheet(QStringLiteral("font-size:14px;"));
    texts->addWidget(name);
    texts->addWidget(text);
    line->addLayout(texts, 1);
    if (trailing) {
        trailing->setParent(row);
        line->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    return row;
}

QWidget *labelValue(const QString &label, const QString &value, std::optional<QColor> valueColor, QWidget *parent) {
    auto *box = describedBox("labelValue", label, value, parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *name = captionLabel(label, box);
    auto *text = new QLabel(value, box);
    // Without a colour the value is near black. As in iconLabel, name() drops any alpha.
    text->setStyleSheet(QStringLiteral("font-size:14px;font-weight:600;color:%1;")
                            .arg(valueColor.value_or(QColor(0x1A1A1A)).name()));
    column->addWidget(name);
    column->addWidget(text);
    return box;
}

// The state shows in the glyph as well as in the colour, so it can be told without seeing green
// from grey.
QWidget *flagChip(const QString &label, bool on, QWidget *parent) {
    const QColor color = on ? QColor(0x2E7D32) : QColor(0x9E9E9E);
    auto *chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("flagChip"));
    chip->setProperty("label", label);
    chip->setProperty("on", on);
    chip->setStyleSheet(QStringLiteral("QFrame#flagChip{background:%1;border-radius:14px;}").arg(cssColor(color, 0.1)));
    auto *line = new QHBoxLayout(chip);
    line->setContentsMargins(10, 4, 12, 4);
    line->setSpacing(4);
    line->addWidget(iconLabel(on ? detail_icon::check : detail_icon::cross, 14, color, chip));
    auto *text = new QLabel(label, chip);
    text->setStyleSheet(QStringLiteral("color:%1;font-size:12px;font-weight:600;background:transparent;").arg(color.name()));
    line->addWidget(text);
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return chip;
}

// Text, fill and outline share the one colour chosen for the quantity; the fill has a tenth of its
// strength and the outline four tenths.
QLabel *stockBadge(qint64 quantity, QWidget *parent) {
    const auto look = stockBadgeLook(quantity);
    auto *badge = detailPill(look.text, look.color, look.color, 0.1, 0.4, parent);
    badge->setObjectName(QStringLiteral("stockBadge"));
    return badge;
}

QLabel *statusBadge(ProductStatus status, QWidget *parent) {
    const QColor color = statusColor(status);
    // The pill's text colour is white and the span overrides it for the dot alone. The
    // non-breaking space keeps the dot and the word on one line.
    auto *badge = detailPill(QStringLiteral("<span style='color:%1'>●</span>&nbsp;%2").arg(color.name(), statusLabel(status)),
                       Qt::white, color, 0.2, 0.5, parent);
    badge->setObjectName(QStringLiteral("statusBadge"));
    // States the format outright, so QLabel does not have to guess from the text whether it holds
    // markup.
    badge->setTextFormat(Qt::RichText);
    // Clicks and hovering pass through to whatever lies beneath the badge.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    return badge;
}

QLabel *ecommerceStatusBadge(EcommerceStatus status, QWidget *parent) {
    const auto visual = ecommerceStatusVisual(status);
    auto *badge = detailPill(visual.label, visual.textColor, visual.color, 0.15, 0.45, parent, true);
    badge->setObjectName(QStringLiteral("ecommerceStatusBadge"));
    return badge;
}

// The minus sign is added here, so the percentage is passed as a positive number: 25 shows as
// "-25%". Fill and outline are fully opaque, unlike those of the other badges.
QLabel *discountBadge(int percent, QWidget *parent) {
    auto *badge = detailPill(QStringLiteral("-%1%").arg(percent), QColor(0xC62828), QColor(0xFFCDD2), 1.0, 1.0, parent, true);
    badge->setObjectName(QStringLiteral("discountBadge"));
    return badge;
}

QWidget *marginChip(double marginPercent, QWidget *parent) {
    const QColor color = product::marginColor(marginPercent);
    auto *chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("marginChip"));
    // A QFrame has no text of its own, so the property carries the same string as the label
    // inside.
    chip->setProperty("text", marginText(marginPercent));
    chip->setStyleSheet(QStringLiteral("QFrame#marginChip{background:%1;border:1px solid %2;border-radius:12px;}")
                            .arg(cssColor(color, 0.1), cssColor(color, 0.3)));
    auto *line = new QHBoxLayout(chip);
    line->setContentsMargins(8, 3, 10, 3);
    line->setSpacing(4);
    line->addWidget(iconLabel(detail_icon::trend, 14, color, chip));
    auto *text = new QLabel(marginText(marginPercent), chip);
    text->setStyleSheet(QStringLiteral("color:%1;font-size:12px;font-weight:600;background:transparent;border:none;")
                            .arg(color.name()));
    line->addWidget(text);
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return chip;
}

QWidget *statTile(QChar glyph, const QString &value, const QString &label, const QColor &color, QWidget *parent) {
    auto *tile = new QFrame(parent);
    tile->setObjectName(QStringLiteral("statTile"));
    tile->setProperty("value", value);
    tile->setProperty("label", label);
    // Stores the colour at full strength; the fill and outline below are drawn from it at 0.08 and
    // 0.2.
    tile->setProperty("color", color);
    tile->setStyleSheet(QStringLiteral("QFrame#statTile{background:%1;border:1px solid %2;border-radius:12px;}")
                            .arg(cssColor(color, 0.08), cssColor(color, 0.2)));
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(8, 10, 8, 10);
    column->setSpacing(2);
    column->addWidget(iconLabel(glyph, 20, color, tile), 0, Qt::AlignHCenter);
    auto *number = new QLabel(value, tile);
    number->setStyleSheet(QStringLiteral("font-size:17px;font-weight:700;background:transparent;border:none;"));
    column->addWidget(number, 0, Qt::AlignHCenter);
    auto *caption = new QLabel(label, tile);
    caption->setStyleSheet(QStringLiteral("font-size:11px;color:%1;background:transparent;border:none;")
                               .arg(mutedTextColor().name()));
    column->addWidget(caption, 0, Qt::AlignHCenter);
    return tile;
}

// Returns the text with its line wraps written out as newlines, at most maxLines of them counted
// as lines. The font must be the one the text is drawn with, or the wraps fall elsewhere. Without
// a usable width or line count the text comes back unchanged, as when a widget has no size yet.
QString elideToLines(const QString &text, const QFont &font, int width, int maxLines) {
    if (width <= 0 || maxLines <= 0) return text;
    const QFontMetrics metrics(font);
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    QStringList lines;
    for (int p = 0; p < paragraphs.size(); ++p) {
        const QString &paragraph = paragraphs.at(p);
        // Text left in a later paragraph counts as cut off too, even if the current paragraph fits
        // in full.
        const bool laterParagraphs = p + 1 < paragraphs.size();
        QTextLayout layout(paragraph, font);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The line holds no measured text until it has a width, so this must come before its
            // start and length are read.
            line.setLineWidth(width);
            const int end = line.textStart() + line.textLength();
            // True on the last line allowed when text remains after it. With two lines, "A\nB\nC"
            // reaches this at B, which ends its own paragraph but has C after it, and gives
            // "A\nB…" if that fits the width.
            if (int(lines.size()) == maxLines - 1 && (end < paragraph.size() || laterParagraphs)) {
                // Takes the whole remainder, not just the wrapped line, so the cut can fall inside
                // the next word and use the full width.
                const QString rest = paragraph.mid(line.textStart());
                QString cut = metrics.elidedText(rest, Qt::ElideRight, width);
                // An unchanged result means the remainder fits and only later paragraphs are lost.
                // The ellipsis is then added and the width tested again, since the extra character
                // may no longer fit.
                if (cut == rest) cut = metrics.elidedText(rest + QStringLiteral("…"), Qt::ElideRight, width);
                // Makes sure that shortened text ends in an ellipsis, whatever elidedText
                // returned.
                if (!cut.endsWith(QStringLiteral("…"))) cut += QStringLiteral("…");
                lines.append(cut);
                layout.endLayout();
                return lines.join(QLatin1Char('\n'));
            }
            lines.append(paragraph.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
        // The test on the last line tells whether the layout already gave the blank one, so
        // "A\n\nB" keeps a single empty line between its paragraphs. The size test keeps the
        // result within maxLines.
        if (paragraph.isEmpty() && lines.size() < maxLines && laterParagraphs) {
            // An empty paragraph lays out no line of its own in some Qt versions.
            if (lines.isEmpty() || !lines.last().isEmpty()) lines.append(QString());
        }
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace product

#include "moc_product_detail_controls.cpp"
