#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWindow>

// Start-up measurement: with ORVANE_EXIT_AFTER_FIRST_FRAME=1 the host quits once the main
// window's first frame has been exposed and painted.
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
            QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
        }
        return false;
    }

private:
    using QObject::QObject;
    bool done_ = false;
};
