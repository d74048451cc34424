#include "routes/app_config_routes.h"

#include "backend.h"
#include "routes/router.h"

namespace standin {

namespace {

const QString kCollection = QStringLiteral("app_configs");

Json defaultVersionConfig() {
    return {{"latest_version", "1.0.0"},
            {"min_supported_version", "1.0.0"},
            {"release_notes", "The first release of Orvane Inventory."},
            {"force_update", false}};
}

} // namespace

void addAppConfigRoutes(Router &router, Backend &backend) {
    auto *b = &backend;

    router.add(QStringLiteral("GET"), QStringLiteral("app/config"), Access::of(Caller::appOrSession), [b](const Request &request) {
        auto appType = request.queryValue(QStringLiteral("app_type")).trimmed();
        if (appType.isEmpty()) appType = QStringLiteral("seller");
        const auto stored = b->documents().findBy(kCollection, QStringLiteral("app_type"), str(appType));
        Json version = stored.empty() ? defaultVersionConfig() : stored.back().value("version_config", Json::object());
        return envelope({{"version_config", std::move(version)}});
    });

    if (!backend.options().testRoutes) return;
    // Stored as sent, whatever the types: client tests need broken configurations too.
    router.add(QStringLiteral("PUT"), QStringLiteral("test/app-config"), Access::of(Caller::none), [b](const Request &request) {
        const Json body = request.jsonBody();
        const auto appType = requireText(body, "app_type");
        const auto version = body.find("version_config");
        if (version == body.end())
            throw HttpError(422, QStringLiteral("version_config is required"), QStringLiteral("validation_error"));
        for (const auto &old : b->documents().findBy(kCollection, QStringLiteral("app_type"), str(appType)))
            b->documents().remove(kCollection, textOf(old, "_id"));
        b->documents().create(kCollection, {{"app_type", str(appType)}, {"version_config", *version}});
        return envelope({{"app_type", str(appType)}, {"version_config", *version}});
    });
}

} // namespace standin
