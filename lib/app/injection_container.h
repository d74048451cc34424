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
    // The local boxes open at their first use (or at openBoxes()) instead of during init, so a
    // start does not wait for their files before the window's first frame.
    bool openBoxesLater = false;
};

// Fills the service locator once per back-office window: services, repositories, the local boxes
// (with their start-up recovery; see InitOptions::openBoxesLater), the onboarding hook and the state-holder factories. A box
// failure that cannot be recovered is thrown on and ends the start-up.
QCoro::Task<> init();
QCoro::Task<> init(InitOptions options);

// Opens every local box init() left for later; an unrecoverable box failure is thrown on.
void openBoxes();

// Registers the customer-display window service and controller unless they already are.
void registerPosCustomerDisplayIfNeeded();

} // namespace injection_container
