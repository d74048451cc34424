/*
 * Small building blocks for picker cards: icon and text labels, a tinted chip, a layout cleaner
 * and a frame that can be tapped. Glyphs and chips let mouse events through, so a click on them
 * reaches the widget behind, such as a TapFrame. TapFrame turns a left click or an activation key
 * into one onTap callback, which may be left unset.
 */
#include "feature/inventory/presentation/picker_parts.h"

#include "core/widgets/icon_font.h"

#include <QLabel>
#include <QLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace inventory::picker_parts {

QLabel *glyph(QChar icon, const QColor &color, int size, QWidget *parent) {
    auto *label = new QLabel(QString(icon), parent);
    QFont font(materialIconFontFamily());
    font.setPixelSize(size);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QLabel *centredText(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// Empties the layout but keeps it for refilling. Deleting a layout item does not delete its
// widget, so widgets are hidden at once and deleted later, which also allows a call from one of
// their own handlers. Nested layouts are emptied first, then deleted as items.
void clear(QLayout *layout) {
    while (auto *item = layout->takeAt(0)) {
        if (auto *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        if (auto *inner = item->layout()) clear(inner);
        delete item;
    }
}

QLabel *chip(const QString &text, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    QColor tint = color;
    // The background is the text colour at about 12 percent: pure red gives red text on
    // rgba(255,0,0,0.12).
    tint.setAlphaF(0.12);
    label->setStyleSheet(QStringLiteral("color: %1; background: rgba(%2,%3,%4,%5); border-radius: 6px; padding: 2px 6px;"
                                        " font-size: 11px; font-weight: 600;")
                             .arg(color.name())
                             .arg(tint.red())
                             .arg(tint.green())
                             .arg(tint.blue())
                             .arg(tint.alphaF()));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Takes alpha from the argument and ignores the colour's own: black with 0.5 gives
// rgba(0,0,0,0.5).
QString tint(const QColor &color, double alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

void TapFrame::mouseReleaseEvent(QMouseEvent *event) {
    QFrame::mouseReleaseEvent(event);
    // The release has to land inside the frame, so dragging off before letting go cancels the tap.
    // onTap comes last, after the base class has handled the event.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) onTap();
}

void TapFrame::keyPressEvent(QKeyEvent *event) {
    // A key a focused child left unhandled is not a tap on the card.
    const QWidget *focused = QApplication::focusWidget();
    // Qt passes a key its focused widget ignored on to the parent, so Space on a child can arrive
    // here.
    const bool fromChild = focused && focused != this && isAncestorOf(focused);
    const int key = event->key();
    if (!fromChild && onTap && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        onTap();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace inventory::picker_parts
