#pragma once

#include "core/platform/multi_window.h"

#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace testing_support {

class FakeWindowController;

// Both ends of the multi-window facility in one process: createWindow makes a further
// FakeWindowChannel, reached through its FakeWindowController. Arguments and answers cross as
// JSON text, as between real windows.
class FakeWindowChannel : public WindowChannel, public std::enable_shared_from_this<FakeWindowChannel> {
public:
    explicit FakeWindowChannel(int windowId = 0, QString launchArguments = {})
        : windowId_(windowId), launchArguments_(std::move(launchArguments)) {}

    // Makes launchArguments() throw, as when the window's definition cannot be read.
    std::optional<QString> launchArgumentsFailure;
    bool visible = false;

    int windowId() const override { return windowId_; }
    QString launchArguments() const override;
    void setMethodHandler(WindowMethodHandler handler) override { handler_ = std::move(handler); }
    bool hasMethodHandler() const { return bool(handler_); }
    void setChannelHandler(QString channel, WindowMethodHandler handler) override { channels_[channel] = std::move(handler); }
    QCoro::Task<Json> invokeChannel(QString channel, QString method, Json args) override;
    std::shared_ptr<WindowController> createWindow(Json args) override;

    // The windows created from this one, in order.
    const QList<std::shared_ptr<FakeWindowController>> &createdWindows() const { return created_; }

    // Runs a call as the other window's handler would receive it.
    QCoro::Task<Json> deliver(QString method, Json args);

private:
    int windowId_;
    QString launchArguments_;
    WindowMethodHandler handler_;
    std::map<QString, WindowMethodHandler> channels_;
    QList<std::shared_ptr<FakeWindowController>> created_;
    int nextWindowId_ = 1;
};

class FakeWindowController : public WindowController {
public:
    explicit FakeWindowController(std::shared_ptr<FakeWindowChannel> window) : window_(std::move(window)) {}

    // The window's own side, to install its handler or run appMain with it.
    std::shared_ptr<FakeWindowChannel> window() const { return window_; }
    // The window went away by itself (closed by the user, crashed).
    void simulateGone();

    int windowId() const override { return window_->windowId(); }
    QCoro::Task<Json> invokeMethod(QString method, Json args) override;
    QCoro::Task<> show() override;
    QCoro::Task<> hide() override;
    void close() override { simulateGone(); }
    bool isClosed() const override { return closed_; }
    void onClosed(std::function<void()> callback) override;

private:
    void throwIfGone() const;

    std::shared_ptr<FakeWindowChannel> window_;
    bool closed_ = false;
    std::vector<std::function<void()>> onClosed_;
};

} // namespace testing_support
