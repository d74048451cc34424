#pragma once

#include "core/platform/multi_window.h"

#include <QObject>

#include <map>

// What both kinds of window share: the named host channels of this window.
class HostWindowChannel : public QObject, public WindowChannel {
    Q_OBJECT
public:
    using QObject::QObject;

    void setChannelHandler(QString channel, WindowMethodHandler handler) override {
        channels_[channel] = std::move(handler);
    }

    QCoro::Task<Json> invokeChannel(QString channel, QString method, Json args) override;

private:
    std::map<QString, WindowMethodHandler> channels_;
};
