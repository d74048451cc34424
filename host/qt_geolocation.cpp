#include "qt_geolocation.h"

#include "async_latch.h"

#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QPointer>
#include <QTimer>

namespace qt_geolocation_detail {

// What one request waits for: the first fix, error, time-out or the source going away.
struct PositionWait {
    AsyncLatch done;
    std::optional<QGeoPositionInfo> fix;

    void finish(const QGeoPositionInfo *info) noexcept {
        if (done.isOpen()) return;
        try {
            if (info) fix = *info;
            done.open();
        } catch (...) {
        }
    }
};

std::optional<GeoPosition> positionOf(const QGeoPositionInfo &info) {
    if (!info.isValid()) return std::nullopt;
    GeoPosition position;
    position.latitude = info.coordinate().latitude();
    position.longitude = info.coordinate().longitude();
    if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)) {
        const qreal accuracy = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
        if (accuracy >= 0) position.accuracy = accuracy;
    }
    position.timestamp = info.timestamp();
    return position;
}

} // namespace qt_geolocation_detail

QtGeolocation::QtGeolocation() : QtGeolocation([] { return QGeoPositionInfoSource::createDefaultSource(nullptr); }) {}

QtGeolocation::QtGeolocation(const SourceFactory &makeSource) : source_(makeSource ? makeSource() : nullptr) {
    // The most exact fix the source can give; it falls back to what it supports.
    if (source_) source_->setPreferredPositioningMethods(QGeoPositionInfoSource::SatellitePositioningMethods);
}

QtGeolocation::~QtGeolocation() = default;

bool QtGeolocation::available() const {
    return source_ && source_->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
}

QCoro::Task<bool> QtGeolocation::serviceEnabled() { co_return available(); }

QCoro::Task<LocationPermission> QtGeolocation::checkPermission() {
    co_return available() ? LocationPermission::whileInUse : LocationPermission::denied;
}

QCoro::Task<LocationPermission> QtGeolocation::requestPermission() { return checkPermission(); }

QCoro::Task<std::optional<GeoPosition>> QtGeolocation::currentPosition(int timeoutMs) {
    using qt_geolocation_detail::PositionWait;
    if (!available()) co_return std::nullopt;
    // Only these are used after the wait: this object may be gone by then.
    const QPointer<QGeoPositionInfoSource> source(source_.get());
    auto wait = std::make_shared<PositionWait>();
    auto context = std::make_unique<QObject>();
    QObject::connect(source, &QGeoPositionInfoSource::positionUpdated, context.get(),
                     [wait](const QGeoPositionInfo &info) { wait->finish(&info); });
    QObject::connect(source, &QGeoPositionInfoSource::errorOccurred, context.get(),
                     [wait](QGeoPositionInfoSource::Error) { wait->finish(nullptr); });
    QObject::connect(source, &QObject::destroyed, context.get(), [wait] { wait->finish(nullptr); });
    // The source reports its own time-out; this one holds when it does not.
    if (timeoutMs > 0) QTimer::singleShot(timeoutMs, context.get(), [wait] { wait->finish(nullptr); });
    source->requestUpdate(timeoutMs);
    co_await wait->done.wait();
    context.reset();
    if (!wait->fix) co_return std::nullopt;
    co_return qt_geolocation_detail::positionOf(*wait->fix);
}
