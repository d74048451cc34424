#include "core/platform/unavailable_geolocation.h"

QCoro::Task<bool> UnavailableGeolocation::serviceEnabled() { co_return false; }

QCoro::Task<LocationPermission> UnavailableGeolocation::checkPermission() { co_return LocationPermission::denied; }

QCoro::Task<LocationPermission> UnavailableGeolocation::requestPermission() { co_return LocationPermission::denied; }

QCoro::Task<std::optional<GeoPosition>> UnavailableGeolocation::currentPosition(int) { co_return std::nullopt; }
