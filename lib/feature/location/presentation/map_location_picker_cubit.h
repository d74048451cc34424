#pragma once

#include "core/services/location_permission_service.h"
#include "core/services/place_suggestion.h"
#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/location/domain/picked_location.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class GeocodingService;
class RefreshClock;

namespace location {

struct MapLocationPickerState {
    double latitude = 11.5564;
    double longitude = 104.9282;
    std::optional<PlaceSuggestion> address;  // of the pin's own point, or none
    bool resolving = false;
    QString searchText;
    bool searching = false;
    QList<PlaceSuggestion> suggestions;
    bool showSuggestions = false;
    bool locating = false;
    // The address service failed the last search, or the pin's last lookup (not "nothing found").
    bool searchUnanswered = false;
    bool addressUnanswered = false;

    bool operator==(const MapLocationPickerState &) const = default;
};

// How pressing the device-position button ended, for the page to show.
enum class LocateOutcome { moved, noPosition, deniedFirstTime, deniedPermanently, serviceDisabled, gone };

// The map picker's pin, its address, the address search and the device position. Only the
// lookup for the pin's current point sets its address, and only the newest search fills the
// list; a pin moved by a gesture has no address until the next tap, place or position.
class MapLocationPickerCubit final : public Cubit<MapLocationPickerState> {
public:
    static constexpr int kSearchDelayMs = 500;
    using CameraRequest = std::function<void(double latitude, double longitude)>;

    MapLocationPickerCubit(std::shared_ptr<GeocodingService> geocoding, std::shared_ptr<RefreshClock> clock,
                           std::optional<double> initialLatitude, std::optional<double> initialLongitude);
    ~MapLocationPickerCubit() override;

    // Asked when the picker itself moves the pin somewhere the map must follow.
    void setCameraRequest(CameraRequest request) { cameraRequest_ = std::move(request); }

    QCoro::Task<> lookUpPin();
    QCoro::Task<> tap(double latitude, double longitude);
    void gestureMoved(double latitude, double longitude);
    void searchEdited(QString text);
    void chooseSuggestion(PlaceSuggestion place);
    QCoro::Task<LocateOutcome> locate();
    PickedLocation picked() const;

    void close() override;

private:
    QCoro::Task<> runSearch(QString text);
    void cancelScheduledSearch();

    std::shared_ptr<GeocodingService> geocoding_;
    std::shared_ptr<RefreshClock> clock_;
    CameraRequest cameraRequest_;
    RequestGeneration lookups_;
    RequestGeneration searches_;
    int scheduledSearch_ = 0;
};

} // namespace location
