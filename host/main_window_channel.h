#pragma once

#include "host_window_channel.h"

#include <QStringList>

#include <functional>
#include <map>
#include <memory>

class LocalListener;
class QProcess;
class ProcessWindowController;
class WindowConnection;

// The main window's side of the multi-window facility: every further window is a process of
// the same program, started with --window-id N --window-args TEXT --window-server NAME, which
// connects back to the local server this channel listens on.
class MainWindowChannel : public HostWindowChannel {
    Q_OBJECT
public:
    // Starts a window's process from its arguments; gives none when the other end runs in-process (tests).
    using Launcher = std::function<std::unique_ptr<QProcess>(const QStringList &arguments)>;

    explicit MainWindowChannel(QString program, Launcher launcher = {});
    ~MainWindowChannel() override;

    // Listens on a server of this user and this process (at the latest for the first further
    // window); false (and logged) when that fails.
    bool listen();
    // Empty while nothing listens.
    QString serverName() const;

    int windowId() const override { return 0; }
    QString launchArguments() const override { return {}; }
    void setMethodHandler(WindowMethodHandler handler) override { handler_ = std::move(handler); }
    std::shared_ptr<WindowController> createWindow(Json args) override;

    static QString defaultServerName();

private:
    void acceptConnections();
    QCoro::Task<Json> greet(QPointer<WindowConnection> connection, QString method, Json args);
    std::unique_ptr<QProcess> startProcess(const QStringList &arguments) const;

    QString program_;
    Launcher launcher_;
    std::unique_ptr<LocalListener> server_;  // made by listen(): the network module loads with the first further window
    WindowMethodHandler handler_;
    std::map<int, std::weak_ptr<ProcessWindowController>> windows_;
    int nextWindowId_ = 1;
};
