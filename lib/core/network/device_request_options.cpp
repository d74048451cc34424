/*
 * Puts the installation id into request options: one function refuses to go on without an id, the
 * other leaves the options as they were.
 */
#include "core/network/device_request_options.h"

#include "core/services/device_id_service.h"

RequestOptions deviceRequestOptions() {
    const auto devices = DeviceIdService::instance();
    // A missing service and an empty id both count as not ready.
    if (!devices || devices->deviceId().isEmpty())
        throw UnknownException(QStringLiteral("The installation id is not ready yet"));
    RequestOptions options;
    options.headers.append({QStringLiteral("X-Device-Id"), devices->deviceId()});
    return options;
}

void nameDeviceIfKnown(RequestOptions &options) {
    const auto devices = DeviceIdService::instance();
    if (devices && !devices->deviceId().isEmpty())
        options.headers.append({QStringLiteral("X-Device-Id"), devices->deviceId()});
}
