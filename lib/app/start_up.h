#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

class QMainWindow;

namespace app {

// The back-office start-up, each step finished before the next: language, language service,
// box store and locator, session restore, the user listener; then the background services
// start without being awaited. A failure of an awaited step ends the start-up (rethrown).
QCoro::Task<> runBackOfficeStartUp(QMainWindow *window);

// Started by the start-up and not awaited: installation id, notifications, realtime channel.
QCoro::Task<> initServicesInBackground();

} // namespace app
