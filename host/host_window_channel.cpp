#include "host_window_channel.h"

#include <nlohmann/json.hpp>

QCoro::Task<Json> HostWindowChannel::invokeChannel(QString channel, QString method, Json args) {
    auto it = channels_.find(channel);
    if (it == channels_.end() || !it->second)
        throw WindowCallError(QString::fromUtf8(window_call::kChannelNotFound), QStringLiteral("no channel ") + channel);
    auto handler = it->second;
    co_return co_await handler(std::move(method), std::move(args));
}
