/*
 * Holds the state of the map picker and changes it by emitting altered copies. Taps, gestures,
 * chosen suggestions and the device position all move the same pin, and each decides whether its
 * address is dropped, looked up or already known. Lookups and searches each take a numbered ticket
 * before they wait, and an answer whose ticket is no longer the newest is thrown away. Whoever
 * outdates a ticket without starting new work must therefore also lower the matching busy flag.
 * After each wait the coroutines check that the cubit is still open before they touch the state.
 */
#include "feature/location/presentation/map_location_picker_cubit.h"

#include "core/services/geocoding_service.h"
#include "core/state/detached.h"
#include "core/widgets/refresh_clock.h"

namespace location {

MapLocationPickerCubit::MapLocationPickerCubit(std::shared_ptr<GeocodingService> geocoding,
                                               std::shared_ptr<RefreshClock> clock,
                                               std::optional<double> initialLatitude,
                                               std::optional<double> initialLongitude)
    : Cubit(MapLocationPickerState{}), geocoding_(std::move(geocoding)), clock_(std::move(clock)) {
    // Both values are needed: with a latitude alone the pin stays at the default 11.5564,
    // 104.9282.
    if (initialLatitude && initialLongitude) {
        MapLocationPickerState start;
        start.latitude = *initialLatitude;
        start.longitude = *initialLongitude;
        emit(start);
    }
}

MapLocationPickerCubit::~MapLocationPickerCubit() { cancelScheduledSearch(); }

void MapLocationPickerCubit::close() {
    cancelScheduledSearch();
    Cubit::close();
}

// Asks for the address of the point the pin has now, and remembers that point to compare it with
// the pin when the answer comes. An outdated lookup leaves `resolving` alone, since the flag then
// belongs to whoever took the newer ticket.
QCoro::Task<> MapLocationPickerCubit::lookUpPin() {
    auto self = keepAlive();
    const auto ticket = lookups_.next();
    const double latitude = state().latitude, longitude = state().longitude;
    emit(with(state(), [](auto &s) { s.resolving = true; }));
    auto lookup = geocoding_->reverseGeocodeAnswer(latitude, longitude);
    auto answer = co_await std::move(lookup);
    if (isClosed() || !lookups_.isCurrent(ticket)) co_return;
    emit(with(state(), [&](auto &s) {
        s.resolving = false;
        // A pin moved since the question keeps no address of another point.
        if (s.latitude == latitude && s.longitude == longitude) {
            s.address = std::move(answer.place);
            s.addressUnanswered = answer.unanswered;
        }
    }));
}

QCoro::Task<> MapLocationPickerCubit::tap(double latitude, double longitude) {
    auto self = keepAlive();
    emit(with(state(), [&](auto &s) {
        s.latitude = latitude;
        s.longitude = longitude;
        // The old address goes before the lookup starts, so it is not shown or picked for the new
        // point.
        s.address.reset();
        s.addressUnanswered = false;
    }));
    co_await lookUpPin();
}

void MapLocationPickerCubit::gestureMoved(double latitude, double longitude) {
    lookups_.next();  // an answer for the earlier point no longer fits the pin
    emit(with(state(), [&](auto &s) {
        s.latitude = latitude;
        s.longitude = longitude;
        s.address.reset();
        s.addressUnanswered = false;
        // The outdated lookup returns without changing the state, so the flag it raised is lowered
        // here.
        s.resolving = false;
    }));
}

// A value of 0 means that no search is waiting, which makes repeated calls harmless.
void MapLocationPickerCubit::cancelScheduledSearch() {
    if (scheduledSearch_ != 0 && clock_) clock_->cancel(scheduledSearch_);
    scheduledSearch_ = 0;
}

// Each edit replaces the waiting search. With the delay of 500 ms, edits at 0, 200 and 400 ms lead
// to one search at about 900 ms. Text of blanks only is kept in the field but empties the list and
// starts no search.
void MapLocationPickerCubit::searchEdited(QString text) {
    cancelScheduledSearch();
    if (text.trimmed().isEmpty()) {
        searches_.next();  // a search still out no longer fills the list
        emit(with(state(), [&](auto &s) {
            s.searchText = text;
            s.searching = false;
            s.suggestions.clear();
            s.showSuggestions = false;
            s.searchUnanswered = false;
        }));
        return;
    }
    emit(with(state(), [&](auto &s) { s.searchText = text; }));
    // Closing cancels the pending search, so the held holder is let go then at the latest.
    scheduledSearch_ = clock_->schedule(kSearchDelayMs, [self = keepAlive(), this, text] {
        if (!self || isClosed()) return;
        // The timer has fired, so its id is forgotten before a later edit could try to cancel it.
        scheduledSearch_ = 0;
        detached(runSearch(text), "[MapLocationPickerCubit]");
    });
}

QCoro::Task<> MapLocationPickerCubit::runSearch(QString text) {
    auto self = keepAlive();
    const auto ticket = searches_.next();
    emit(with(state(), [](auto &s) { s.searching = true; }));
    auto search = geocoding_->searchPlacesAnswer(text);
    auto answer = co_await std::move(search);
    if (isClosed() || !searches_.isCurrent(ticket)) co_return;
    emit(with(state(), [&](auto &s) {
        s.searching = false;
        // Emptiness is read first, because the next line moves the places out of the answer.
        s.showSuggestions = !answer.places.isEmpty();
        s.suggestions = std::move(answer.places);
        s.searchUnanswered = answer.unanswered;
    }));
}

// The place is taken by value because the page passes an element of the state's own suggestions,
// which are cleared here while the place is still needed for the camera. It brings its own
// address, so no lookup follows.
void MapLocationPickerCubit::chooseSuggestion(PlaceSuggestion place) {
    cancelScheduledSearch();
    searches_.next();
    lookups_.next();
    emit(with(state(), [&](auto &s) {
        s.latitude = place.latitude;
        s.longitude = place.longitude;
        s.searchText = place.shortLabel();
        s.address = place;
        s.resolving = false;
        s.searching = false;
        s.suggestions.clear();
        s.showSuggestions = false;
        s.searchUnanswered = false;
        s.addressUnanswered = false;
    }));
    if (cameraRequest_) cameraRequest_(place.latitude, place.longitude);
}

// `locating` stays raised through the permission request, the position and the address lookup. The
// result is `moved` once a position arrived, even if its address could not be found. On a closed
// cubit the flag is left as it is and the result is `gone`.
QCoro::Task<LocateOutcome> MapLocationPickerCubit::locate() {
    auto self = keepAlive();
    emit(with(state(), [](auto &s) { s.locating = true; }));
    auto check = LocationPermissionService::checkAndRequest();
    const LocationPermissionStatus status = co_await std::move(check);
    if (isClosed()) co_return LocateOutcome::gone;
    LocateOutcome outcome = LocateOutcome::noPosition;
    switch (status) {
    case LocationPermissionStatus::granted: {
        auto position = LocationPermissionService::getCurrentPosition();
        const auto at = co_await std::move(position);
        if (isClosed()) co_return LocateOutcome::gone;
        if (at) {
            outcome = LocateOutcome::moved;
            emit(with(state(), [&](auto &s) {
                s.latitude = at->latitude;
                s.longitude = at->longitude;
                s.address.reset();
                s.addressUnanswered = false;
            }));
            if (cameraRequest_) cameraRequest_(at->latitude, at->longitude);
            co_await lookUpPin();
            if (isClosed()) co_return LocateOutcome::gone;
        }
        break;
    }
    case LocationPermissionStatus::deniedFirstTime: outcome = LocateOutcome::deniedFirstTime; break;
    case LocationPermissionStatus::deniedPermanently: outcome = LocateOutcome::deniedPermanently; break;
    case LocationPermissionStatus::serviceDisabled: outcome = LocateOutcome::serviceDisabled; break;
    }
    emit(with(state(), [](auto &s) { s.locating = false; }));
    co_return outcome;
}

// Without an address only the coordinates are filled in, and the text fields keep their defaults.
PickedLocation MapLocationPickerCubit::picked() const {
    PickedLocation out;
    out.latitude = state().latitude;
    out.longitude = state().longitude;
    if (const auto &address = state().address) {
        out.displayName = address->displayName;
        out.addressLine1 = address->addressLine1;
        out.city = address->city;
        out.state = address->state;
        out.country = address->country;
        out.postcode = address->postcode;
    }
    return out;
}

} // namespace location
