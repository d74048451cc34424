/*
 * Reads and writes the configuration document through the API client, passing it on as plain JSON
 * without checking its fields.
 */
#include "feature/app_config/data/app_config_repository_impl.h"

#include "core/network/api_client.h"

#include <nlohmann/json.hpp>

namespace app_config {

QCoro::Task<JsonValue> AppConfigRepositoryImpl::getConfig(QString appType) {
    RequestArgs args;
    args.query = {{QStringLiteral("platform"), QStringLiteral("mobile")},
                  {QStringLiteral("country"), QStringLiteral("KH")},
                  {QStringLiteral("app_type"), appType}};
    // The apps read it before anyone signs in, so it goes with the application token.
    args.useDefaultToken = true;
    auto call = api->get(QStringLiteral("app/config"), std::move(args));
    const auto response = co_await std::move(call);
    // Missing or null data becomes an empty object, which AppConfigState::hasConfig counts as no
    // configuration.
    if (!response.data || response.data->is_null()) co_return Json::object();
    // Other shapes, such as a list, throw here, so a caller that gets a value can rely on an
    // object.
    if (!response.data->is_object()) throw JsonReadError(QStringLiteral("app/config: data is not an object"));
    co_return *response.data;
}

QCoro::Task<> AppConfigRepositoryImpl::upsertConfig(JsonValue config) {
    RequestArgs args;
    args.data = std::move(config);
    auto call = api->put(QStringLiteral("admin/app-config/"), std::move(args));
    co_await std::move(call);
}

} // namespace app_config
