#pragma once

#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QWidget>

// A save refused for a field the seller has scrolled past: the form brings that field into view
// and gives it the keys, so the click on Save is answered where the seller can see it.
inline void revealField(QWidget *field) {
    if (!field) return;
    for (QWidget *up = field->parentWidget(); up; up = up->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
            scroll->ensureWidgetVisible(field, 0, 48);
            break;
        }
    field->setFocus(Qt::OtherFocusReason);
}
