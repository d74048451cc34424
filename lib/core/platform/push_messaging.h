#pragma once

#include "core/platform/platform_unavailable.h"

#include <QString>

#include <qcoro/qcorotask.h>

// A push-messaging service (device token for server-sent pushes).
class PushMessaging {
public:
    virtual ~PushMessaging() = default;
    virtual QCoro::Task<QString> deviceToken() = 0;
};

class UnavailablePushMessaging final : public PushMessaging {
public:
    QCoro::Task<QString> deviceToken() override {
        throw PlatformUnavailable(QStringLiteral("platform_unavailable.push_messaging"));
        co_return {};
    }
};
