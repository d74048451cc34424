#pragma once

#include "core/utils/app_config.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class Preferences;
class SecureStore;

namespace injection_container {

// What the composition root is built from. Anything left empty takes the installation's own:
// AppConfig::load(), the box store's default folder, the platform plug-ins of this window.
struct InitOptions {
    std::optional<AppConfig> config;
    QString boxHomeFolder;
    std::shared_ptr<SecureStore> secureStore;
    std::shared_ptr<Preferences> preferences;
};

// Fills the service locator once per back-office window: services, repositories, the local boxes
// (with their start-up recovery), the onboarding hook and the state-holder factories. A box
// failure that cannot be recovered is thrown on and ends the start-up.
QCoro::Task<> init();
QCoro::Task<> init(InitOptions options);

// Registers the customer-display window service and controller unless they already are.
void registerPosCustomerDisplayIfNeeded();

} // namespace injection_container
