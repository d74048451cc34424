/*
 * Maps "/language" to a builder that creates a new LanguageSettingsPage under the given parent;
 * the route argument is ignored.
 */
#include "feature/settings/settings_routes.h"

#include "core/routing/app_router.h"
#include "feature/settings/presentation/language_settings_page.h"

namespace settings {

void registerSettingsRoutes() {
    AppRouter::define(QStringLiteral("/language"), [](const std::any &) -> AppRouter::PageBuilder {
        return [](QWidget *parent) { return new LanguageSettingsPage(parent); };
    });
}

} // namespace settings
