#pragma once

#include <QDateTime>

#include <qcoro/qcorotask.h>

#include <optional>

enum class LocationPermission { denied, deniedForever, whileInUse, always, unableToDetermine };

struct GeoPosition {
    double latitude = 0.0;
    double longitude = 0.0;
    double accuracy = 0.0; // metres
    QDateTime timestamp;
    bool operator==(const GeoPosition &) const = default;
};

// The platform's location service. Operations may throw std::exception on a platform failure.
class Geolocation {
public:
    virtual ~Geolocation() = default;
    virtual QCoro::Task<bool> serviceEnabled() = 0;
    virtual QCoro::Task<LocationPermission> checkPermission() = 0;
    // Asks the user; gives the answer.
    virtual QCoro::Task<LocationPermission> requestPermission() = 0;
    // A high-accuracy fix, without distance filter; none when no fix arrives within `timeoutMs`.
    virtual QCoro::Task<std::optional<GeoPosition>> currentPosition(int timeoutMs) = 0;
};
