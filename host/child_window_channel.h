#pragma once

#include "host_window_channel.h"

#include <QPointer>

class QWidget;
class WindowConnection;

// A further window's side of the multi-window facility: connects back to the main window's
// server, says which window it is, then answers the main window's calls.
class ChildWindowChannel : public HostWindowChannel {
    Q_OBJECT
public:
    ChildWindowChannel(int windowId, QString launchArguments, QString serverName);
    ~ChildWindowChannel() override;

    // The window that show, hide and close act on.
    void setWindow(QWidget *window) { window_ = window; }
    void connectToMain();
    // Connected and accepted by the main window.
    bool isConnected() const;

    int windowId() const override { return windowId_; }
    QString launchArguments() const override { return launchArguments_; }
    void setMethodHandler(WindowMethodHandler handler) override { handler_ = std::move(handler); }
    // Only the main window creates windows: throws WindowCallError.
    std::shared_ptr<WindowController> createWindow(Json args) override;

Q_SIGNALS:
    void connected();
    // The main window could not be reached or went away; this window has no purpose left.
    void mainWindowLost();
    // The main window asked this window to close.
    void closeRequested();

private:
    QCoro::Task<> sayHello();
    QCoro::Task<Json> handle(QString method, Json args);

    int windowId_;
    QString launchArguments_;
    QString serverName_;
    QPointer<QWidget> window_;
    QPointer<WindowConnection> connection_;
    WindowMethodHandler handler_;
    bool lost_ = false;
    bool accepted_ = false;
};
