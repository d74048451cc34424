/*
 * Carries the streak admin calls over HTTP and turns each answer into a domain record. Each method
 * builds the device options first, then starts the request, awaits it and hands the response to
 * mapped with the reader for its record. The three settings calls share one reader, so their
 * answers are all read by the same rules. Errors are not caught here and reach whoever awaits the
 * task.
 */
#include "feature/streak/data/streak_admin_repository_impl.h"

#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/network/device_request_options.h"
#include "feature/streak/data/streak_json.h"

#include <nlohmann/json.hpp>

namespace streak {

namespace streak_repository_detail {

// The answer's data: an object as it is, anything else an empty one; no data fails.
template <class Model>
Model mapped(const ApiResponse<Json> &response, Model (*read)(const Json &)) {
    // A null payload counts as missing and throws, so the caller gets a failure instead of a
    // record full of defaults.
    if (!response.data || response.data->is_null())
        throw UnknownException(QStringLiteral("The answer carried no data"));
    const Json &data = *response.data;
    // A list or a plain value becomes an empty object. For the settings this gives the reader's
    // defaults: switched on, default theme and no days.
    return ApiClient::convertData<Model>(data.is_object() ? data : Json::object(), read);
}

const QString kConfigPath = QStringLiteral("super-admin/streak/config");

} // namespace streak_repository_detail

namespace srd = streak_repository_detail;

StreakAdminRepositoryImpl::StreakAdminRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<StreakConfigAdmin> StreakAdminRepositoryImpl::getConfig() {
    // Built before the request, so an exception from here ends the call with nothing sent.
    auto options = deviceRequestOptions();
    auto call = api_->get(srd::kConfigPath, {.options = options});
    const auto response = co_await std::move(call);
    co_return srd::mapped(response, &streakConfigFromJson);
}

QCoro::Task<StreakConfigAdmin> StreakAdminRepositoryImpl::updateConfig(JsonValue body) {
    auto options = deviceRequestOptions();
    auto call = api_->put(srd::kConfigPath, {.data = body, .options = options});
    const auto response = co_await std::move(call);
    co_return srd::mapped(response, &streakConfigFromJson);
}

QCoro::Task<StreakConfigAdmin> StreakAdminRepositoryImpl::setEnabled(bool enabled) {
    auto options = deviceRequestOptions();
    JsonValue body = Json{{"is_enabled", enabled}};
    // The switch has its own endpoint and sends only the flag, so no unsaved edit of the days goes
    // with it.
    auto call = api_->post(QStringLiteral("super-admin/streak/enable"), {.data = body, .options = options});
    const auto response = co_await std::move(call);
    co_return srd::mapped(response, &streakConfigFromJson);
}

QCoro::Task<StreakStats> StreakAdminRepositoryImpl::getStats() {
    auto options = deviceRequestOptions();
    auto call = api_->get(QStringLiteral("super-admin/streak/stats"), {.options = options});
    const auto response = co_await std::move(call);
    co_return srd::mapped(response, &streakStatsFromJson);
}

} // namespace streak
