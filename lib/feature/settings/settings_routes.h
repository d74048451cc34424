#pragma once

namespace settings {

// "/language": the language choice.
void registerSettingsRoutes();

} // namespace settings
