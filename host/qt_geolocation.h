#pragma once

#include "core/platform/geolocation.h"

#include <functional>
#include <memory>

class QGeoPositionInfoSource;

// The device position over Qt Positioning (GeoClue on Linux), on the UI thread. Qt 6.4 asks for
// no permission of its own: GeoClue's agent asks the user, so with a source the answer is
// whileInUse. Without a source, or one that knows no positioning method, the service is off.
class QtGeolocation final : public Geolocation {
public:
    // Makes the source once, for the object's lifetime; nullptr when there is none. The object
    // owns what it returns.
    using SourceFactory = std::function<QGeoPositionInfoSource *()>;

    QtGeolocation(); // the platform's default source
    explicit QtGeolocation(const SourceFactory &makeSource);
    ~QtGeolocation() override;

    QCoro::Task<bool> serviceEnabled() override;
    QCoro::Task<LocationPermission> checkPermission() override;
    QCoro::Task<LocationPermission> requestPermission() override;
    QCoro::Task<std::optional<GeoPosition>> currentPosition(int timeoutMs) override;

private:
    bool available() const;
    std::unique_ptr<QGeoPositionInfoSource> source_;
};
