#pragma once

#include "core/platform/geolocation.h"

// For hosts without a location service: the service is always off and no position exists.
class UnavailableGeolocation final : public Geolocation {
public:
    QCoro::Task<bool> serviceEnabled() override;
    QCoro::Task<LocationPermission> checkPermission() override;
    QCoro::Task<LocationPermission> requestPermission() override;
    QCoro::Task<std::optional<GeoPosition>> currentPosition(int timeoutMs) override;
};
