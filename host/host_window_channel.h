#pragma once

#include "core/platform/multi_window.h"

#include <QObject>

#include <nlohmann/json.hpp>

#include <map>

// What both kinds of window share: the named host channels of this window.
class HostWindowChannel : public QObject, public WindowChannel {
    Q_OBJECT
public:
    using QObject::QObject;

    void setChannelHandler(QString channel, WindowMethodHandler handler) override {
        channels_[channel] = std::move(handler);
    }

    QCoro::Task<Json> invokeChannel(QString channel, QString method, Json args) override {
        auto it = channels_.find(channel);
        if (it == channels_.end() || !it->second)
            throw WindowCallError(QString::fromUtf8(window_call::kChannelNotFound), QStringLiteral("no channel ") + channel);
        auto handler = it->second;
        co_return co_await handler(std::move(method), std::move(args));
    }

private:
    std::map<QString, WindowMethodHandler> channels_;
};
