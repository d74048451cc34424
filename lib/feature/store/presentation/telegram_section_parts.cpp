/*
 * Builds the small widgets and style strings from which the chat-bot screens are put together. The
 * basic makers text(), glyphLabel() and box() feed the larger ones, such as heading(), stepRow()
 * and unopenedLinkBox(). Widgets are created under the parent passed in, which owns them, and the
 * functions keep no state between calls. Where a style is limited to one frame, the object name
 * given to box() is what ties the two together.
 */
#include "feature/store/presentation/telegram_section_parts.h"

#include "core/i18n/i18n.h"
#include "core/widgets/app_message.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/glyph_button.h"
#include "core/widgets/icon_font.h"
#include "feature/store/presentation/telegram_palette.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace store::telegram_sections_detail {

namespace p = telegram_palette;

// The fixed size stops a layout from stretching the label, so the glyph takes up exactly its own
// square.
QLabel *glyphLabel(QChar glyph, const QColor &colour, int size, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setPixmap(materialGlyphIcon(glyph, colour, size).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

QLabel *text(const QString &content, const QString &style, QWidget *parent, bool wrap) {
    auto *label = new QLabel(content, parent);
    label->setWordWrap(wrap);
    // With an empty style no sheet is set, and the label keeps the look it inherits.
    if (!style.isEmpty()) label->setStyleSheet(style);
    return label;
}

// An emoji drawn with the colour emoji font: beside Khmer text the shaper would take the
// Khmer font's plain letters for a flag.
QIcon emojiIcon(const QString &emoji, int size) {
    // Drawn at twice the asked size so the icon stays sharp when scaled down or shown on a dense
    // screen. For size 20 the pixmap is 40 by 40 and the font 34 pixels high, which leaves a small
    // margin. The size must be at least 4, or the font's pixel size would not be positive.
    QPixmap pixmap(size * 2, size * 2);
    // A new QPixmap has undefined contents, so it is cleared before the emoji is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font(QStringLiteral("Noto Color Emoji"));
    font.setPixelSize(size * 2 - 6);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, emoji);
    // Painting must finish before the pixmap is handed to the icon, because the painter is still
    // active on it until then.
    painter.end();
    return QIcon(pixmap);
}

// An icon and a bold title on one line, over a card's content.
QHBoxLayout *heading(QChar glyph, const QColor &colour, const QString &title, QWidget *parent) {
    // The layout is returned without a parent, so the caller has to add it to another layout,
    // which then owns it. The labels already belong to `parent`.
    auto *line = new QHBoxLayout;
    line->addWidget(glyphLabel(glyph, colour, 22, parent));
    line->addWidget(text(title, QStringLiteral("font-weight: 700; font-size: 15px;"), parent), 1);
    return line;
}

// A rounded box with its own object name so the style stays on it.
QFrame *box(const QString &name, const QString &style, QWidget *parent) {
    // The name goes into a # selector, so it must be a plain identifier without spaces. Since
    // QLabel is a QFrame too, an unnamed rule would give the labels inside the box its border and
    // background. Both values go into one arg() call, so a percent sign with a digit in `style` is
    // not taken for a placeholder.
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { %2 }").arg(name, style));
    return frame;
}

// A rounded box with a diagonal tint and a thin border.
QFrame *gradientBox(const QString &name, const QColor &from, const QColor &to, const QColor &border, QWidget *parent) {
    // The gradient's coordinates are fractions of the box, from its top left corner (0, 0) to its
    // bottom right (1, 1), so the tint follows any size.
    return box(name,
               QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); border: 1px solid %3; border-radius: 14px;")
                   .arg(p::css(from), p::css(to), p::css(border)),
               parent);
}

QString filledButtonStyle(const QColor &fill, const QColor &ink) {
    // The disabled state needs its own rule, because the colours set for the normal state would
    // otherwise apply to it as well. It keeps the same two colours but fades the fill to 0.35 and
    // the ink to 0.8. The normal state uses name(), so an alpha in `fill` or `ink` has no effect
    // there.
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px; padding: 10px 16px; font-weight: 600; }"
                          "QPushButton:disabled { background: %3; color: %4; }")
        .arg(fill.name(), ink.name(), p::css(p::withAlpha(fill, 0.35)), p::css(p::withAlpha(ink, 0.8)));
}

QString outlinedButtonStyle(const QColor &ink) {
    // One argument fills both places marked %1, text and border. The 9 pixel vertical padding plus
    // the 1 pixel border equals the 10 pixels of the borderless filled style, so the two kinds
    // line up side by side.
    return QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %1; border-radius: 10px; padding: 9px 16px; font-weight: 600; }"
                          "QPushButton:disabled { color: palette(mid); border-color: palette(mid); }")
        .arg(ink.name());
}

// Sets no style sheet and no object name; the caller adds one of the button styles, as
// unopenedLinkBox() does.
QPushButton *button(QChar glyph, const QString &label, const QColor &iconColour, QWidget *parent) {
    auto *b = new QPushButton(label, parent);
    b->setIcon(materialGlyphIcon(glyph, iconColour, 18));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

Tappable::Tappable(QWidget *parent) : QFrame(parent) { setCursor(Qt::PointingHandCursor); }

// Acts on a left release inside the frame, so a press that is dragged out does nothing. onTap may
// be unset, in which case the tap is ignored. The callback runs last, after the base class has
// handled the event.
void Tappable::mouseReleaseEvent(QMouseEvent *event) {
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) onTap();
}

// A radius of half the side turns the square into a disc: size 20 gives a radius of 10.
QWidget *stepBadge(const QString &number, int size, QWidget *parent) {
    auto *badge = text(number, QStringLiteral("background: %1; color: white; font-weight: 700; border-radius: %2px;")
                                   .arg(p::messengerBlue().name())
                                   .arg(size / 2),
                       parent, false);
    badge->setFixedSize(size, size);
    badge->setAlignment(Qt::AlignCenter);
    return badge;
}

QWidget *stepRow(const QString &number, const QString &content, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    // Top alignment keeps the number beside the first line when the text runs over several.
    line->addWidget(stepBadge(number, 20, row), 0, Qt::AlignTop);
    line->addWidget(text(content, QStringLiteral("font-size: 12px;"), row), 1, Qt::AlignTop);
    return row;
}

QWidget *busyRing(const QColor &colour, int size, QWidget *parent) { return new BusySpinner(size, colour, parent); }

// A small round action: its glyph in `ink` on a faint tint of it.
QPushButton *roundIconButton(QChar glyph, const QColor &ink, const QString &tip, const QString &name, QWidget *parent) {
    // Face, hover and border are one ink at rising strengths, 0.08, 0.16 and 0.35, so a single
    // colour argument sets the whole look.
    auto *b = roundGlyphButton(glyph, ink, 34,
                               {.face = p::withAlpha(ink, 0.08), .border = p::withAlpha(ink, 0.35), .hover = p::withAlpha(ink, 0.16)},
                               parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    // The button shows only a glyph, so the tip also serves as the name a screen reader announces.
    b->setAccessibleName(tip);
    return b;
}

// Takes its colours from the palette, so the card follows the application's theme.
QFrame *card(const QString &name, QWidget *parent) {
    return box(name, QStringLiteral("background: palette(base); border: 1px solid palette(midlight); border-radius: 14px;"), parent);
}

// The indent is a left margin in pixels, which lets the line start under a row's text instead of
// under its icon.
QFrame *divider(QWidget *parent, int indent) {
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: palette(midlight); margin-left: %1px;").arg(indent));
    return line;
}

// The 20 pixel glyph is centred in the 36 pixel square, leaving 8 pixels on each side. The
// background is the same accent at 0.12, so the glyph stands out from it.
QLabel *tintedSquare(QChar glyph, const QColor &accent, QWidget *parent) {
    auto *square = new QLabel(parent);
    square->setFixedSize(36, 36);
    square->setAlignment(Qt::AlignCenter);
    square->setPixmap(materialGlyphIcon(glyph, accent, 20).pixmap(20, 20));
    square->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(p::css(p::withAlpha(accent, 0.12))));
    return square;
}

// The bot link that could not be opened here, whole and selectable, with a button that copies
// it: the person opens it where the messenger is installed.
QFrame *unopenedLinkBox(const QString &link, const QString &note, QWidget *parent) {
    // The note row is left out when `note` is empty, so the box then holds just the link and its
    // button.
    auto *frame = box(QStringLiteral("tgUnopenedLink"), QStringLiteral("background: #FDECEA; border: 1px solid #F5C2BD; border-radius: 10px;"), parent);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    if (!note.isEmpty()) {
        auto *said = text(note, QStringLiteral("color: #8A1C12; font-size: 12px;"), frame);
        said->setObjectName(QStringLiteral("tgUnopenedNote"));
        column->addWidget(said);
    }
    auto *line = new QHBoxLayout;
    auto *field = new QLineEdit(link, frame);
    field->setObjectName(QStringLiteral("tgUnopenedLinkText"));
    // Read-only still allows selecting and copying, which a disabled field would not.
    field->setReadOnly(true);
    // A line edit puts its cursor at the end of the text it is given, which would scroll a long
    // link so that its beginning is out of view.
    field->setCursorPosition(0);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: palette(base); border: 1px solid palette(mid); border-radius: 6px;"
                                        " padding: 4px 6px; font-family: monospace; font-size: 12px; }"));
    line->addWidget(field, 1);
    auto *copy = button(p::kCopyGlyph, i18n(QStringLiteral("store.telegram_copy_link")), p::deepBlue(), frame);
    copy->setObjectName(QStringLiteral("tgCopyLink"));
    copy->setStyleSheet(outlinedButtonStyle(p::deepBlue()));
    const QPointer<QFrame> guard(frame);
    // The link is captured by value because the reference parameter does not outlive this
    // function. The frame is the connection's context, so the handler goes away with it, and the
    // guard is tested again before the message is attached to the frame. The message is translated
    // at the moment of the click, while the button's label was translated when the box was built.
    QObject::connect(copy, &QPushButton::clicked, frame, [guard, link] {
        if (auto *clipboard = QGuiApplication::clipboard()) clipboard->setText(link);
        if (guard) AppMessage::success(guard, i18n(QStringLiteral("store.telegram_link_copied")));
    });
    line->addWidget(copy);
    column->addLayout(line);
    return frame;
}

} // namespace store::telegram_sections_detail
