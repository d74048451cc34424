#pragma once

#include "core/platform/preferences.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>

class DeviceIdError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The installation id that identifies this installation to the server: a random version-4 UUID
// kept in the preferences under "orvane_store_device_uuid". It never changes once written, also
// not on sign-out.
class DeviceIdService {
public:
    static constexpr const char *kPreferenceKey = "orvane_store_device_uuid";

    // The process-wide instance, created on the first call. Throws DeviceIdError when a new id
    // cannot be saved (or there is no preference store); no instance is kept then.
    static QCoro::Task<std::shared_ptr<DeviceIdService>> init(std::shared_ptr<Preferences> preferences);
    // Null until the first init has completed.
    static std::shared_ptr<DeviceIdService> instance();

    QString deviceId() const { return deviceId_; }

    // Forgets the process-wide instance.
    static void resetForTests();

private:
    explicit DeviceIdService(QString deviceId) : deviceId_(std::move(deviceId)) {}
    static QString generateUuidV4();

    QString deviceId_;
};
