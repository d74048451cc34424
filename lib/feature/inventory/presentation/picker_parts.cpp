#include "feature/inventory/presentation/picker_parts.h"

#include "core/widgets/icon_font.h"

#include <QLabel>
#include <QLayout>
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

void TapFrame::mouseReleaseEvent(QMouseEvent *event) {
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) onTap();
}

} // namespace inventory::picker_parts
