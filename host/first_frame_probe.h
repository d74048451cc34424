#pragma once

#include "first_frame_report.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWindow>

// Start-up measurement: with ORVANE_EXIT_AFTER_FIRST_FRAME=1 the host quits once the main
// window's first frame has been exposed and painted, after reporting that moment
// (first_frame_report.h). It waits for the frame the way the bench's bare window does.
class FirstFrameProbe final : public QObject {
public:
    static void installIfRequested(QWindow *window) {
        if (!window || qEnvironmentVariable("ORVANE_EXIT_AFTER_FIRST_FRAME") != QLatin1String("1")) return;
        window->installEventFilter(new FirstFrameProbe(window));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *window = qobject_cast<QWindow *>(watched);
        if (!done_ && event->type() == QEvent::Expose && window && window->isExposed()) {
            done_ = true;
            // Let the paint of this expose run, then leave.
            QTimer::singleShot(0, qApp, [] {
                QCoreApplication::processEvents();
                reportFirstFrame();
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    using QObject::QObject;
    bool done_ = false;
};
