/*
 * Turns calls on the "locations" resource into HTTP requests and their JSON answers back into
 * models. A method builds its request, awaits it and converts the raw body afterwards. Calls that
 * must yield a single location go through answeredLocation, which refuses an answer without one,
 * while the list call falls back to an empty list. Creation alone takes a request key, which is
 * settled once the answer has been read.
 */
#include "feature/location/data/location_repository_impl.h"

#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "feature/location/data/location_json.h"
#include "shared/request_key.h"

#include <nlohmann/json.hpp>

namespace location {

namespace location_repository_detail {

const QString kLocations = QStringLiteral("locations");

QString locationPath(const QString &id) { return kLocations + QLatin1Char('/') + ApiClient::pathSegment(id); }

// The type is checked first, so a list or a bare value fails with a message about the whole answer
// and not about some missing field.
LocationModel objectLocation(const Json &data) {
    if (!data.is_object()) throw JsonReadError(QStringLiteral("the answer must be a location object"));
    return locationModelFromJson(data);
}

// Throws when the answer has no data, so the callers can return a model without testing for one.
LocationModel answeredLocation(const ApiResponse<Json> &raw) {
    auto response = ApiClient::convert<LocationModel>(raw, objectLocation);
    if (!response.data) throw UnknownException(QStringLiteral("The answer carried no location"));
    return *response.data;
}

} // namespace location_repository_detail

LocationRepositoryImpl::LocationRepositoryImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)), keys_(std::make_shared<RequestKeys>()) {}

QCoro::Task<QList<LocationModel>> LocationRepositoryImpl::getLocations(LocationQuery query) {
    auto call = api_->get(location_repository_detail::kLocations, {.query = locationQueryParams(query)});
    const auto raw = co_await std::move(call);
    // Anything but a list reads as no locations; one unreadable entry fails the whole page.
    const auto response = ApiClient::convert<QList<LocationModel>>(raw, [](const Json &data) {
        return data.is_array() ? locationModelsFromJsonList(data) : QList<LocationModel>();
    });
    co_return response.data.value_or(QList<LocationModel>());
}

QCoro::Task<LocationModel> LocationRepositoryImpl::getDefaultLocation() {
    auto call = api_->get(location_repository_detail::kLocations + QStringLiteral("/default"));
    const auto raw = co_await std::move(call);
    co_return location_repository_detail::answeredLocation(raw);
}

QCoro::Task<LocationModel> LocationRepositoryImpl::createLocation(CreateLocationPayload payload) {
    // A copy of the shared pointer in the coroutine frame: settle runs after the wait, when the
    // repository may already be destroyed.
    auto keys = keys_;
    const QString path = location_repository_detail::kLocations;
    const KeyedWrite write = keys->keyed(QStringLiteral("POST"), path, {.data = JsonValue(withoutNulls(toJson(payload)))});
    auto call = api_->post(path, write.args);
    const auto raw = co_await std::move(call);
    auto location = location_repository_detail::answeredLocation(raw);
    // A failed request or an unreadable answer throws before this line, which leaves the key
    // unsettled for a retry.
    keys->settle(write);
    co_return location;
}

QCoro::Task<LocationModel> LocationRepositoryImpl::updateLocation(QString id, UpdateLocationPayload payload) {
    auto call = api_->patch(location_repository_detail::locationPath(id), JsonValue(withoutNulls(toJson(payload))));
    const auto raw = co_await std::move(call);
    co_return location_repository_detail::answeredLocation(raw);
}

QCoro::Task<> LocationRepositoryImpl::deleteLocation(QString id) {
    auto call = api_->del(location_repository_detail::locationPath(id));
    co_await std::move(call);
}

} // namespace location
