#pragma once

#include "core/platform/multi_window.h"

#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QMainWindow;

// The window appMain runs in: its host window and its side of the multi-window facility.
struct WindowContext {
    QMainWindow *window = nullptr;
    std::shared_ptr<WindowChannel> channel;
};

// The application's one entry, run once in every window (each window is a process of its own):
// a window whose launch arguments name the customer display runs the display, every other
// window the back office. Returns 0; the start-up goes on in the event loop.
Q_DECL_EXPORT int appMain(const WindowContext &context);

// The display branch: runs `run` and, when it fails, logs the failure and shows the display's
// fallback page in the window.
Q_DECL_EXPORT QCoro::Task<> startCustomerDisplay(WindowContext context,
                                                 std::function<QCoro::Task<>(WindowContext)> run);
