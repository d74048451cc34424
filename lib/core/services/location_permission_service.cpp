#include "core/services/location_permission_service.h"

#include "core/platform/plugin_registry.h"
#include "core/state/await_signal.h"

#include <QDebug>
#include <QObject>

#include <exception>
#include <memory>

namespace {

class Completion : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void finished();
};

// The platform's answer, shared with the reader so a late answer after the time limit lands
// somewhere harmless.
struct PendingPosition {
    std::optional<GeoPosition> position;
    bool done = false;
    Completion completion;
};

QCoro::Task<> readPosition(std::shared_ptr<Geolocation> geolocation, int timeoutMs,
                           std::shared_ptr<PendingPosition> pending) {
    try {
        pending->position = co_await geolocation->currentPosition(timeoutMs);
    } catch (const std::exception &e) {
        qWarning() << "[LocationPermissionService] position failed:" << e.what();
    } catch (...) {
        qWarning() << "[LocationPermissionService] position failed";
    }
    pending->done = true;
    Q_EMIT pending->completion.finished();
}

} // namespace

QCoro::Task<LocationPermissionStatus> LocationPermissionService::checkAndRequest() {
    auto geolocation = PluginRegistry::instance().find<Geolocation>();
    if (!geolocation || !co_await geolocation->serviceEnabled()) co_return LocationPermissionStatus::serviceDisabled;

    const LocationPermission permission = co_await geolocation->checkPermission();
    if (permission == LocationPermission::denied) {
        const LocationPermission answer = co_await geolocation->requestPermission();
        if (answer == LocationPermission::denied) co_return LocationPermissionStatus::deniedFirstTime;
        if (answer == LocationPermission::deniedForever) co_return LocationPermissionStatus::deniedPermanently;
        co_return LocationPermissionStatus::granted;
    }
    if (permission == LocationPermission::deniedForever) co_return LocationPermissionStatus::deniedPermanently;
    co_return LocationPermissionStatus::granted;
}

QCoro::Task<std::optional<GeoPosition>> LocationPermissionService::getCurrentPosition(
    std::chrono::milliseconds timeLimit) {
    auto pending = std::make_shared<PendingPosition>();
    try {
        auto geolocation = PluginRegistry::instance().find<Geolocation>();
        if (!geolocation || !co_await geolocation->serviceEnabled()) co_return std::nullopt;
        const LocationPermission permission = co_await geolocation->checkPermission();
        if (permission == LocationPermission::denied || permission == LocationPermission::deniedForever)
            co_return std::nullopt;
        // The plug-in gets the limit too, but a plug-in that never answers must not hold the caller.
        readPosition(geolocation, static_cast<int>(timeLimit.count()), pending);
        if (!pending->done) co_await awaitSignal(&pending->completion, &Completion::finished, timeLimit);
    } catch (const std::exception &e) {
        qWarning() << "[LocationPermissionService] position unavailable:" << e.what();
        co_return std::nullopt;
    } catch (...) {
        co_return std::nullopt;
    }
    if (!pending->done) qWarning() << "[LocationPermissionService] no position within the time limit";
    co_return pending->done ? pending->position : std::nullopt;
}

#include "location_permission_service.moc"
