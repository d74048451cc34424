#pragma once

#include "async_latch.h"

#include "core/platform/multi_window.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QProcess;
class WindowConnection;

// A further window running as its own process, seen from the main window. Calls made before the
// process has connected back wait for it; once it is gone they fail with CHANNEL_NOT_FOUND.
class ProcessWindowController : public QObject,
                                public WindowController,
                                public std::enable_shared_from_this<ProcessWindowController> {
    Q_OBJECT
public:
    static constexpr int kConnectTimeoutMs = 20000;
    static constexpr int kCloseGraceMs = 5000;

    explicit ProcessWindowController(int windowId);
    ~ProcessWindowController() override;

    int windowId() const override { return windowId_; }
    QCoro::Task<Json> invokeMethod(QString method, Json args) override;
    QCoro::Task<> show() override;
    QCoro::Task<> hide() override;
    void close() override;
    bool isClosed() const override { return gone_; }
    void onClosed(std::function<void()> callback) override;

    // The process behind the window (none when a test runs the other end in-process).
    void adoptProcess(std::unique_ptr<QProcess> process);
    bool isConnected() const { return connection_ != nullptr; }
    // The window's process said hello over this connection; adopts it.
    void attach(WindowConnection *connection);
    void markGone(const QString &reason);

private:
    QCoro::Task<Json> command(QString method);

    int windowId_;
    QProcess *process_ = nullptr;
    QPointer<WindowConnection> connection_;
    AsyncLatch ready_;  // open once connected or gone
    QTimer connectTimer_;
    bool gone_ = false;
    std::vector<std::function<void()>> onClosed_;
};
