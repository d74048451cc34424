#pragma once

#include "app/injection_container.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>

class QMainWindow;

namespace app {

// How long after the window's frame the boxes open: the page that frame brings (the splash, shown
// for 900 ms at least) is out, with the events its paint queued handled, before their files are
// read. A box used sooner opens at that use.
inline constexpr int kBoxesAfterFrameMs = 100;

// The back-office start-up, each step finished before the next: language, language service,
// box store and locator, session restore, the user listener; then, kBoxesAfterFrameMs after the
// window has painted its next frame, the local boxes open (a box that cannot shows the failure
// page) and the background services start without being awaited. A failure of an awaited step
// ends the start-up (rethrown). When the window is closed meanwhile, the start-up ends at its next
// step and starts nothing more. `options` are the locator's (tests give their own stores and box folder).
QCoro::Task<> runBackOfficeStartUp(QPointer<QMainWindow> window, injection_container::InitOptions options = {});

// Resumes once the window's first frame has been painted and flushed (after a second at most),
// at once for a window not shown or already on the screen, and when the window goes meanwhile
// (the caller finds it gone).
QCoro::Task<> firstFrameOut(QPointer<QMainWindow> window);

// Puts the page saying the back office could not start in the window.
void showStartFailure(QMainWindow &window);

// Started by the start-up and not awaited: installation id, notifications, realtime channel.
QCoro::Task<> initServicesInBackground();

} // namespace app
