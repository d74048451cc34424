#pragma once

// Turns the mouse wheel over a scrolling area the way a person does: notch by notch at the middle
// of its viewport (negative notches scroll down), each one delivered before the next.

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QWheelEvent>

#include <cstdlib>

namespace testing_support {

inline void wheel(QAbstractScrollArea *area, int notches) {
    const int step = notches < 0 ? -120 : 120;
    for (int i = 0; i < std::abs(notches); ++i) {
        const QPointF at = area->viewport()->rect().center();
        QWheelEvent event(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, step), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(area->viewport(), &event);
        QCoreApplication::processEvents();
    }
}

} // namespace testing_support
