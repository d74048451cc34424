#pragma once

#include "first_frame_report.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWindow>

// Start-up measurement: with ORVANE_EXIT_AFTER_FIRST_FRAME=1 the host quits once the main
// window's first frame has been exposed and painted, after reporting that moment
// (first_frame_report.h). It waits for the frame the way the bench's bare window does. With
// ORVANE_EXIT_AFTER_FIRST_FRAME=page it waits instead for the first page the application shows
// on that frame, the splash, to be painted.
class FirstFrameProbe final : public QObject {
public:
    static void installIfRequested(QWindow *window) {
        const QString mode = qEnvironmentVariable("ORVANE_EXIT_AFTER_FIRST_FRAME");
        if (!window) return;
        if (mode == QLatin1String("1"))
            window->installEventFilter(new FirstFrameProbe(window, {}));
        else if (mode == QLatin1String("page"))
            qApp->installEventFilter(new FirstFrameProbe(window, QStringLiteral("SplashPage")));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (done_) return false;
        if (page_.isEmpty()) {
            auto *window = qobject_cast<QWindow *>(watched);
            if (event->type() == QEvent::Expose && window && window->isExposed()) leaveAfterThisPaint();
        } else if (event->type() == QEvent::Paint && watched->objectName() == page_) {
            leaveAfterThisPaint();
        }
        return false;
    }

private:
    FirstFrameProbe(QObject *parent, QString page) : QObject(parent), page_(std::move(page)) {}

    void leaveAfterThisPaint() {
        done_ = true;
        // Let the paint run, then leave.
        QTimer::singleShot(0, qApp, [] {
            QCoreApplication::processEvents();
            reportFirstFrame();
            QCoreApplication::quit();
        });
    }

    QString page_;
    bool done_ = false;
};
