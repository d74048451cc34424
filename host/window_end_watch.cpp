#include "window_end_watch.h"

#include <QCoreApplication>
#include <QDebug>
#include <QWidget>

#include <cstdint>

namespace {

// The X11 DestroyNotify event as xcb delivers it (X protocol, event code 17).
constexpr std::uint8_t kDestroyNotify = 17;
struct DestroyNotifyEvent {
    std::uint8_t responseType;
    std::uint8_t pad0;
    std::uint16_t sequence;
    std::uint32_t event;
    std::uint32_t window;
};

} // namespace

WindowEndWatch::WindowEndWatch(QWidget *window) : QObject(window), window_(window) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowEndWatch::~WindowEndWatch() {
    if (QCoreApplication *application = QCoreApplication::instance()) application->removeNativeEventFilter(this);
}

bool WindowEndWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (eventType != "xcb_generic_event_t" || !window_) return false;
    const auto *event = static_cast<const DestroyNotifyEvent *>(message);
    // The high bit marks an event another client sent.
    if ((event->responseType & 0x7f) != kDestroyNotify) return false;
    // A window Qt destroys itself no longer has this id by the time the event comes.
    const WId current = window_->internalWinId();
    if (current == 0 || event->window != current) return false;
    qInfo() << "[MultiWindow] the window was destroyed from outside";
    Q_EMIT windowDestroyed();
    return false;
}
