/*
 * Saves a location on request and reports the progress as states. Both event handlers start the
 * repository call and hand the pending task to save, which emits loading, awaits the answer and
 * ends in success or failure. Standard exceptions from the call stop there and become the state's
 * error text.
 */
#include "feature/location/presentation/location_form_bloc.h"

#include "core/errors/error_message.h"

namespace location {

namespace location_form_detail {

QString statusName(LocationFormStatus status) {
    switch (status) {
    case LocationFormStatus::initial: return QStringLiteral("initial");
    case LocationFormStatus::loading: return QStringLiteral("loading");
    case LocationFormStatus::success: return QStringLiteral("success");
    case LocationFormStatus::failure: return QStringLiteral("failure");
    }
    // Reached only by a value outside the enum. With no default case, compilers can warn when a
    // new status lacks its name.
    return {};
}

} // namespace location_form_detail

QString toString(const LocationFormState &state) {
    // All three values go into one arg call, so a "%1" inside an address or a message is not taken
    // for a placeholder.
    return QStringLiteral("LocationFormState(status: %1, location: %2, errorMessage: %3)")
        .arg(location_form_detail::statusName(state.status),
             state.location ? toString(*state.location) : QStringLiteral("null"),
             state.errorMessage.value_or(QStringLiteral("null")));
}

QString toString(const LocationFormEvent &event) {
    if (const auto *create = std::get_if<CreateLocation>(&event))
        return QStringLiteral("LocationFormEvent.createLocation(payload: %1)").arg(toString(create->payload));
    const auto &update = std::get<UpdateLocation>(event);
    return QStringLiteral("LocationFormEvent.updateLocation(id: %1, payload: %2)").arg(update.id, toString(update.payload));
}

LocationFormBloc::LocationFormBloc(std::shared_ptr<LocationRepository> repository)
    : Bloc(LocationFormState{}), repository_(std::move(repository)) {
    on<CreateLocation>([this](CreateLocation event) { return save(repository_->createLocation(std::move(event.payload))); });
    on<UpdateLocation>([this](UpdateLocation event) {
        return save(repository_->updateLocation(std::move(event.id), std::move(event.payload)));
    });
}

QCoro::Task<> LocationFormBloc::save(QCoro::Task<LocationModel> call) {
    // Held across the wait, because the page may close the bloc and drop its own reference while
    // the request runs.
    auto self = keepAlive();
    // Clears the error of an earlier attempt but keeps the location of an earlier success.
    emit(with(state(), [](auto &s) {
        s.status = LocationFormStatus::loading;
        s.errorMessage.reset();
    }));
    // The outcome is carried out of the try block, so an exception from the emits below is not
    // mistaken for a failed save.
    std::optional<LocationModel> saved;
    QString failure;
    try {
        saved = co_await std::move(call);
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    // The page has gone: the answer is dropped, though the server may have stored the location.
    if (isClosed()) co_return;
    if (saved) {
        emit(with(state(), [&](auto &s) {
            s.status = LocationFormStatus::success;
            s.location = std::move(saved);
        }));
    } else {
        emit(with(state(), [&](auto &s) {
            s.status = LocationFormStatus::failure;
            s.errorMessage = failure;
        }));
    }
}

} // namespace location
