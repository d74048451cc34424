/*
 * Declares the events that ask for a location to be saved, the state that reports how far the save
 * has come, and the bloc between them. An event carries the complete payload, so the bloc needs
 * nothing else from the form. The status starts at initial, and a later event leads from success
 * or failure back to loading.
 */
#pragma once

#include "core/state/bloc.h"
#include "feature/location/domain/location_model.h"
#include "feature/location/domain/location_repository.h"

#include <memory>
#include <optional>
#include <variant>

namespace location {

enum class LocationFormStatus { initial, loading, success, failure };

struct LocationFormState {
    LocationFormStatus status = LocationFormStatus::initial;
    std::optional<LocationModel> location;  // what the server answered after a successful save
    // Set by a failure and cleared when the next save starts.
    std::optional<QString> errorMessage;

    bool operator==(const LocationFormState &) const = default;
};
QString toString(const LocationFormState &state);

struct CreateLocation {
    CreateLocationPayload payload;
    bool operator==(const CreateLocation &) const = default;
};
struct UpdateLocation {
    QString id;
    UpdateLocationPayload payload;
    bool operator==(const UpdateLocation &) const = default;
};
using LocationFormEvent = std::variant<CreateLocation, UpdateLocation>;
QString toString(const LocationFormEvent &event);

// Saves one location: loading, then success with the saved location or failure with its text.
class LocationFormBloc final : public Bloc<LocationFormEvent, LocationFormState> {
public:
    explicit LocationFormBloc(std::shared_ptr<LocationRepository> repository);

private:
    // Takes the task already created, so creating and updating share one path.
    QCoro::Task<> save(QCoro::Task<LocationModel> call);

    std::shared_ptr<LocationRepository> repository_;
};

} // namespace location
