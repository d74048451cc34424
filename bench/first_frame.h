#pragma once

#include "first_frame_report.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

// Quits the application right after a top-level widget's first frame: an event filter on the
// widget's QWindow waits for the first Expose event that leaves the window exposed, lets the
// window handle it (that is when the backing store paints and flushes), then, from the event loop,
// processes the events the paint queued, reports the moment (first_frame_report.h) and quits. Install before show(), so no Expose is missed.
class FirstFrameExit final : public QObject {
public:
    static void install(QWidget *topLevel, int exitCode = 0) {
        if (!topLevel->windowHandle()) topLevel->winId();  // creates the platform window now
        new FirstFrameExit(topLevel->windowHandle(), exitCode);
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!fired_ && event->type() == QEvent::Expose && window_ && window_->isExposed()) {
            fired_ = true;
            // Queued: runs after the window has handled this Expose and painted.
            QTimer::singleShot(0, this, [this] {
                QCoreApplication::processEvents();
                reportFirstFrame();
                QCoreApplication::exit(exitCode_);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    FirstFrameExit(QWindow *window, int exitCode) : QObject(window), window_(window), exitCode_(exitCode) {
        window->installEventFilter(this);
    }

    QPointer<QWindow> window_;
    int exitCode_;
    bool fired_ = false;
};
