#pragma once

#include "core/utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <stdexcept>

// Failure codes of calls between windows; the code is also part of what().
namespace window_call {
inline constexpr const char *kChannelNotFound = "CHANNEL_NOT_FOUND";        // no such window, or it went away
inline constexpr const char *kChannelUnregistered = "CHANNEL_UNREGISTERED";  // the window has no handler (yet)
inline constexpr const char *kNotImplemented = "NOT_IMPLEMENTED";            // the handler does not know the method
inline constexpr const char *kHandlerError = "HANDLER_ERROR";                // the handler failed
inline constexpr const char *kNotMainWindow = "NOT_MAIN_WINDOW";             // only the main window creates windows
} // namespace window_call

class WindowCallError : public std::runtime_error {
public:
    WindowCallError(const QString &code, const QString &message)
        : std::runtime_error((code + QStringLiteral(": ") + message).toStdString()), code_(code), message_(message) {}
    const QString &code() const { return code_; }
    const QString &message() const { return message_; }

private:
    QString code_;
    QString message_;
};

// What a handler throws for a method name it does not know.
class MethodNotImplemented : public WindowCallError {
public:
    explicit MethodNotImplemented(const QString &method)
        : WindowCallError(QString::fromUtf8(window_call::kNotImplemented), QStringLiteral("method not implemented: ") + method) {}
};

// Answers one named call; the answer (or the failure) goes back to the caller.
using WindowMethodHandler = std::function<QCoro::Task<Json>(QString method, Json args)>;

// Another window, seen from the window that created it.
class WindowController {
public:
    virtual ~WindowController() = default;
    virtual int windowId() const = 0;
    // Delivers a named call to the window's handler; throws WindowCallError.
    virtual QCoro::Task<Json> invokeMethod(QString method, Json args) = 0;
    // Further windows start hidden. Both throw WindowCallError when the window is gone.
    virtual QCoro::Task<> show() = 0;
    virtual QCoro::Task<> hide() = 0;
    // Ends the window; nothing happens when it is already gone.
    virtual void close() = 0;
    virtual bool isClosed() const = 0;
    // Runs once when the window went away (closed, crashed or never started).
    virtual void onClosed(std::function<void()> callback) = 0;
};

// The window this code runs in.
class WindowChannel {
public:
    virtual ~WindowChannel() = default;
    // 0 for the main window.
    virtual int windowId() const = 0;
    // The text the window was created with; empty for the main window.
    virtual QString launchArguments() const = 0;
    // Receives the calls other windows address to this window.
    virtual void setMethodHandler(WindowMethodHandler handler) = 0;
    // Host channels offered in this window under a name (for example the screens channel).
    virtual void setChannelHandler(QString channel, WindowMethodHandler handler) = 0;
    virtual QCoro::Task<Json> invokeChannel(QString channel, QString method, Json args) = 0;
    // Main window only: starts a further window, hidden. Its launch arguments are `args` as
    // compact JSON text, or the text itself when `args` is a string.
    // Start-up failures show as the controller closing; other windows throw WindowCallError.
    virtual std::shared_ptr<WindowController> createWindow(Json args) = 0;
};
