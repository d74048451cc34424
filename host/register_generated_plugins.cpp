/*
 * Fills a window's registry with one implementation for each platform interface. Some are built
 * here in full, others receive the plug-in folder, and the Unavailable ones hold the place of
 * services this host does not offer. Code that uses the registry therefore depends on the
 * interfaces alone, and replacing an implementation means changing one line here.
 */
#include "register_generated_plugins.h"

#include "dbus_desktop_notifications.h"
#include "desktop_url_launcher.h"
#include "host_package_info.h"
#include "keychain_secure_store.h"
#include "lazy_platform_plugins.h"
#include "plugin_library.h"
#include "qt_file_dialogs.h"
#include "settings_preferences.h"
#include "standard_app_folders.h"

#include "core/platform/account_sign_in.h"
#include "core/platform/bluetooth_le.h"
#include "core/platform/camera_scanner.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/geolocation.h"
#include "core/platform/multi_window.h"
#include "core/platform/package_info.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/print_dialog.h"
#include "core/platform/printer_transports.h"
#include "core/platform/push_messaging.h"
#include "core/platform/url_launcher.h"
#include "core/platform/video_player.h"

void registerGeneratedPlugins(PluginRegistry &registry, std::shared_ptr<WindowChannel> channel) {
    const QString plugins = pluginFolder();
    // The loader works on the same folder that the Lazy objects below receive.
    installLibraryModuleLoader(plugins);
    // The template argument names the interface, not the concrete class, as the type to register
    // under. The channel is moved from here and must not be used further down.
    registry.set<WindowChannel>(std::move(channel));
    // Kept in a local because the print dialog below shares this same object.
    auto fileDialogs = std::make_shared<QtFileDialogs>();
    registry.set<FileDialogs>(fileDialogs);
    registry.set<PushMessaging>(std::make_shared<UnavailablePushMessaging>());  // its core and the service
    registry.set<BluetoothLe>(std::make_shared<LazyBluetoothLe>(plugins));
    registry.set<DesktopNotifications>(DbusDesktopNotifications::forSessionBus());
    registry.set<SecureStore>(std::make_shared<KeychainSecureStore>());
    registry.set<PrinterTransports>(std::make_shared<UnavailablePrinterTransports>());
    registry.set<Geolocation>(std::make_shared<LazyGeolocation>(plugins));
    registry.set<AccountSignIn>(std::make_shared<UnavailableAccountSignIn>());
    registry.set<CameraScanner>(std::make_shared<LazyCameraScanner>(plugins));
    registry.set<PackageInfo>(std::make_shared<HostPackageInfo>());
    registry.set<PrintDialog>(std::make_shared<LazyPrintDialog>(plugins, fileDialogs));
    registry.set<Preferences>(std::make_shared<SettingsPreferences>());
    registry.set<UrlLauncher>(std::make_shared<DesktopUrlLauncher>());
    registry.set<VideoPlayer>(std::make_shared<LazyVideoPlayer>(plugins));
    registry.set<AppFolders>(std::make_shared<StandardAppFolders>());
}
