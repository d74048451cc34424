/*
 * Runs the further window's end of the link: connectToMain opens a local socket, wraps it in a
 * WindowConnection once connected, and sayHello then announces the window id and waits to be
 * accepted. From then on incoming calls pass through handle, which carries out window commands
 * itself and gives everything else to the registered method handler. A failed connection attempt
 * and a later close share one flag, so the loss of the main window is signalled once at most.
 */
#include "child_window_channel.h"

#include <nlohmann/json.hpp>

#include "window_commands.h"
#include "window_connection.h"

#include "core/network/network_engine.h"

#include <QDebug>
#include <QWidget>

ChildWindowChannel::ChildWindowChannel(int windowId, QString launchArguments, QString serverName)
    : windowId_(windowId), launchArguments_(std::move(launchArguments)), serverName_(std::move(serverName)) {}

ChildWindowChannel::~ChildWindowChannel() = default;

// accepted_ is not reset when the connection closes, so the connection itself is checked as well.
bool ChildWindowChannel::isConnected() const { return accepted_ && connection_ && connection_->isOpen(); }

std::shared_ptr<WindowController> ChildWindowChannel::createWindow(Json) {
    throw WindowCallError(QString::fromUtf8(window_call::kNotMainWindow), QStringLiteral("only the main window creates windows"));
}

void ChildWindowChannel::connectToMain() {
    // The link leaves its unique owner here and becomes a child of the channel, which deletes it
    // unless something else takes it over. The signals are wired before connectToServer so that an
    // immediate result is not missed.
    LocalLink *link = networkEngine().localLink().release();
    link->setParent(this);
    connect(link, &LocalLink::connected, this, [this, link] {
        // Drops this channel's own handlers on the link before WindowConnection takes it over, so
        // later link events are no longer handled here.
        link->disconnect(this);
        connection_ = new WindowConnection(link, this);
        connection_->setRequestHandler(
            [this](QString method, Json args) { return handle(std::move(method), std::move(args)); });
        connect(connection_, &WindowConnection::closed, this, [this] {
            // Deleted later because the connection is still emitting the signal that runs this
            // code.
            connection_->deleteLater();
            if (!lost_) {
                lost_ = true;
                qInfo() << "[MultiWindow] the main window went away";
                Q_EMIT mainWindowLost();
            }
        });
        // The request handler is already set, so a call from the main window that arrives during
        // the hello can be answered. The returned task is not kept; the coroutine runs on by
        // itself.
        sayHello();
    });
    connect(link, &LocalLink::failed, this, [this, link](const QString &message, bool) {
        if (connection_) return;  // the connection reports its own errors
        qWarning() << "[MultiWindow] cannot reach the main window:" << message;
        link->deleteLater();
        if (!lost_) {
            lost_ = true;
            Q_EMIT mainWindowLost();
        }
    });
    link->connectToServer(serverName_);
}

namespace {
Json helloArgs(int windowId) { return Json{{"windowId", windowId}}; }
} // namespace

QCoro::Task<> ChildWindowChannel::sayHello() {
    // The channel and the connection can both be destroyed while the hello is awaited, so each is
    // held by a guarded pointer and tested before use afterwards.
    QPointer<ChildWindowChannel> self(this);
    QPointer<WindowConnection> connection = connection_;
    bool accepted = false;
    try {
        co_await connection->call(QString::fromUtf8(window_commands::kHello), helloArgs(windowId_));
        accepted = true;
    } catch (const WindowCallError &e) {
        qWarning() << "[MultiWindow] the main window refused this window:" << e.what();
    }
    if (!self) co_return;
    if (accepted) {
        self->accepted_ = true;
        Q_EMIT self->connected();
    } else if (connection) {
        connection->close();
    }
}

// Window commands are told apart by their name prefix and answer with an empty value, even when no
// window is set. An unknown name with that prefix is an error and does not reach the application's
// handler.
QCoro::Task<Json> ChildWindowChannel::handle(QString method, Json args) {
    if (method.startsWith(QString::fromUtf8(window_commands::kPrefix))) {
        if (method == QString::fromUtf8(window_commands::kShow)) {
            if (window_) {
                window_->show();
                window_->raise();
                window_->activateWindow();
            }
        } else if (method == QString::fromUtf8(window_commands::kHide)) {
            if (window_) window_->hide();
        } else if (method == QString::fromUtf8(window_commands::kClose)) {
            Q_EMIT closeRequested();
        } else {
            throw MethodNotImplemented(method);
        }
        co_return Json();
    }
    // A copy in the coroutine's frame keeps the function alive while it is awaited, even if
    // setMethodHandler replaces the member meanwhile.
    auto handler = handler_;
    if (!handler)
        throw WindowCallError(QString::fromUtf8(window_call::kChannelUnregistered), QStringLiteral("the window has no call handler"));
    co_return co_await handler(std::move(method), std::move(args));
}
