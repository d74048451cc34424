#pragma once

#include "core/platform/geolocation.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

enum class LocationPermissionStatus { granted, serviceDisabled, deniedFirstTime, deniedPermanently };

// The location permission and the current position for the map and address screens, over the
// registered Geolocation plug-in (none registered: the service counts as switched off).
class LocationPermissionService {
public:
    static constexpr std::chrono::milliseconds kPositionTimeLimit{15000};

    // Asks the user once when the permission is denied but not for ever.
    static QCoro::Task<LocationPermissionStatus> checkAndRequest();
    // Never throws: any failure, the time limit, a missing permission or a switched-off service give none.
    static QCoro::Task<std::optional<GeoPosition>> getCurrentPosition(
        std::chrono::milliseconds timeLimit = kPositionTimeLimit);
};
