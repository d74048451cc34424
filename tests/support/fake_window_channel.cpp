#include "support/fake_window_channel.h"

#include <nlohmann/json.hpp>

namespace testing_support {

namespace {
Json throughText(const Json &value) { return Json::parse(value.dump()); }
} // namespace

QString FakeWindowChannel::launchArguments() const {
    if (launchArgumentsFailure) throw WindowCallError(QString::fromUtf8(window_call::kChannelNotFound), *launchArgumentsFailure);
    return launchArguments_;
}

QCoro::Task<Json> FakeWindowChannel::invokeChannel(QString channel, QString method, Json args) {
    auto it = channels_.find(channel);
    if (it == channels_.end())
        throw WindowCallError(QString::fromUtf8(window_call::kChannelNotFound), QStringLiteral("no channel ") + channel);
    auto handler = it->second;
    co_return throughText(co_await handler(std::move(method), throughText(args)));
}

std::shared_ptr<WindowController> FakeWindowChannel::createWindow(Json args) {
    if (windowId_ != 0)
        throw WindowCallError(QString::fromUtf8(window_call::kNotMainWindow), QStringLiteral("only the main window creates windows"));
    const QString text = args.is_string() ? json::qstr(args.get<std::string>()) : QString::fromUtf8(json::dump(args));
    auto controller = std::make_shared<FakeWindowController>(std::make_shared<FakeWindowChannel>(nextWindowId_++, text));
    created_.append(controller);
    return controller;
}

QCoro::Task<Json> FakeWindowChannel::deliver(QString method, Json args) {
    auto keepAlive = shared_from_this();
    auto handler = handler_;
    if (!handler)
        throw WindowCallError(QString::fromUtf8(window_call::kChannelUnregistered), QStringLiteral("the window has no call handler"));
    co_return throughText(co_await handler(std::move(method), throughText(args)));
}

void FakeWindowController::throwIfGone() const {
    if (closed_) throw WindowCallError(QString::fromUtf8(window_call::kChannelNotFound), QStringLiteral("the window is gone"));
}

QCoro::Task<Json> FakeWindowController::invokeMethod(QString method, Json args) {
    throwIfGone();
    co_return co_await window_->deliver(std::move(method), std::move(args));
}

QCoro::Task<> FakeWindowController::show() {
    throwIfGone();
    window_->visible = true;
    co_return;
}

QCoro::Task<> FakeWindowController::hide() {
    throwIfGone();
    window_->visible = false;
    co_return;
}

void FakeWindowController::simulateGone() {
    if (closed_) return;
    closed_ = true;
    auto callbacks = std::move(onClosed_);
    for (auto &callback : callbacks) callback();
}

void FakeWindowController::onClosed(std::function<void()> callback) {
    if (closed_) {
        callback();
        return;
    }
    onClosed_.push_back(std::move(callback));
}

} // namespace testing_support
