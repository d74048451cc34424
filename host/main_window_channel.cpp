#include "main_window_channel.h"

#include <nlohmann/json.hpp>

#include "process_window_controller.h"
#include "window_commands.h"
#include "window_connection.h"

#include "core/network/network_engine.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

MainWindowChannel::MainWindowChannel(QString program, Launcher launcher)
    : program_(std::move(program)), launcher_(std::move(launcher)) {}

MainWindowChannel::~MainWindowChannel() = default;

QString MainWindowChannel::defaultServerName() {
    // The runtime folder belongs to this user alone; the process id keeps two instances apart.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("orvane_inventory-%1-%2.sock").arg(::getuid()).arg(QCoreApplication::applicationPid()));
}

QString MainWindowChannel::serverName() const { return server_ ? server_->fullServerName() : QString(); }

bool MainWindowChannel::listen() {
    if (server_ && server_->isListening()) return true;
    if (!server_) {
        server_ = networkEngine().localListener();
        connect(server_.get(), &LocalListener::newConnection, this, &MainWindowChannel::acceptConnections);
    }
    // A stale socket of an earlier process with the same id goes first.
    if (!server_->listen(defaultServerName())) {
        qWarning() << "[MultiWindow] further windows are unavailable:" << server_->errorString();
        return false;
    }
    return true;
}

std::shared_ptr<WindowController> MainWindowChannel::createWindow(Json args) {
    const int id = nextWindowId_++;
    auto controller = std::make_shared<ProcessWindowController>(id);
    // The server starts with the first further window, so the main window's start does not wait for it.
    if (!listen()) {
        controller->markGone(QStringLiteral("the window server is not running"));
        return controller;
    }
    windows_[id] = controller;
    controller->onClosed([this, guard = QPointer<MainWindowChannel>(this), id] {
        if (guard) windows_.erase(id);
    });
    const QString text = args.is_string() ? json::qstr(args.get<std::string>()) : QString::fromUtf8(json::dump(args));
    const QStringList arguments{QStringLiteral("--window-id"), QString::number(id), QStringLiteral("--window-args"), text,
                                QStringLiteral("--window-server"), serverName()};
    auto process = launcher_ ? launcher_(arguments) : startProcess(arguments);
    if (process) controller->adoptProcess(std::move(process));
    return controller;
}

std::unique_ptr<QProcess> MainWindowChannel::startProcess(const QStringList &arguments) const {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setProgram(program_);
    process->setArguments(arguments);
    process->start();
    return process;
}

void MainWindowChannel::acceptConnections() {
    while (LocalLink *link = server_->nextPendingConnection()) {
        auto *connection = new WindowConnection(link, this);
        QPointer<WindowConnection> guard(connection);
        connection->setRequestHandler([this, guard](QString method, Json args) {
            return greet(guard, std::move(method), std::move(args));
        });
        connect(connection, &WindowConnection::closed, connection, [connection] {
            if (qobject_cast<MainWindowChannel *>(connection->parent()))
                connection->deleteLater();
        });
    }
}

// Until a connection has named a window this channel started, it may only say hello.
QCoro::Task<Json> MainWindowChannel::greet(QPointer<WindowConnection> connection, QString method, Json args) {
    if (!connection) throw WindowCallError(QString::fromUtf8(window_call::kChannelNotFound), QStringLiteral("gone"));
    const qint64 id = method == QString::fromUtf8(window_commands::kHello) ? json::integer(args, "windowId", -1) : -1;
    auto it = windows_.find(int(id));
    auto controller = it == windows_.end() ? nullptr : it->second.lock();
    if (!controller || controller->isConnected() || controller->isClosed()) {
        // Answer, then drop the connection once the answer is on its way.
        qWarning() << "[MultiWindow] refused a connection that did not name a waiting window";
        QMetaObject::invokeMethod(connection, &WindowConnection::close, Qt::QueuedConnection);
        throw WindowCallError(QString::fromUtf8(window_call::kChannelNotFound), QStringLiteral("not a window of this main window"));
    }
    QPointer<MainWindowChannel> self(this);
    connection->setRequestHandler([self](QString method, Json args) -> QCoro::Task<Json> {
        auto handler = self ? self->handler_ : WindowMethodHandler();
        if (!handler)
            throw WindowCallError(QString::fromUtf8(window_call::kChannelUnregistered),
                                  QStringLiteral("the main window has no call handler"));
        co_return co_await handler(std::move(method), std::move(args));
    });
    controller->attach(connection);
    co_return Json();
}
