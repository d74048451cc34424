/*
 * Builds what the label screens need for each test and takes it down again. SetUp goes from
 * storage to the printing service over it, then to the locator entries, and last to the window, as
 * each part uses the one before. A test saves a connection to the loopback printer, drives a
 * screen and reads the received bytes through jobs(). A fixture that extends this one calls this
 * SetUp first and this TearDown last.
 */
#pragma once

// The label screens in a window: the label printing service over the standard transports and
// drivers, the real preference file and profile box in a private folder, a loopback TCP printer,
// the shipped English texts, and the locator entries the screens look up.

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/platform/bluetooth_le.h"
#include "core/services/box_store.h"
#include "core/routing/navigator.h"
#include "core/widgets/custom_loader.h"
#include "core/widgets/overlay_host.h"
#include "feature/pos/presentation/printer_settings/printer_cubit.h"
#include "feature/pos/printing/platform_bluetooth_le_link.h"
#include "feature/pos/printing/printer_manager.h"
#include "feature/pos/printing/printer_profile_repository_impl.h"
#include "feature/pos/printing/stored_printer_profile.h"
#include "feature/pos/printing/thermal_printer_service.h"
#include "settings_preferences.h"
#include "support/async.h"
#include "support/loopback_printer.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace label_testing {

struct LabelScreens : ::testing::Test {
    // Declared first and so destroyed last, after the members that keep files in it.
    QTemporaryDir dir;
    std::shared_ptr<BoxStore> boxes;
    std::shared_ptr<pos::PrinterProfileRepositoryImpl> profiles;
    std::shared_ptr<SettingsPreferences> preferences;
    std::shared_ptr<pos::ThermalPrinterService> labelService;
    testing_support::LoopbackPrinter printer;
    // Lives inside host: TearDown deletes host alone and just clears this pointer.
    Navigator *navigator = nullptr;
    OverlayHost *host = nullptr;

    void SetUp() override {
        sl.reset();
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        boxes = BoxStore::initialise(dir.path());
        // The adapter must be known before the box is opened, since the box holds printer
        // profiles.
        boxes->registerAdapter(std::make_shared<pos::StoredPrinterProfileAdapter>());
        profiles = std::make_shared<pos::PrinterProfileRepositoryImpl>(
            boxes->openRecordBox(QStringLiteral("pos_printer_profiles_v1")));
        preferences = std::make_shared<SettingsPreferences>(dir.filePath(QStringLiteral("preferences.ini")));
        // Real transports and drivers, except that Bluetooth is always unavailable, so tests do
        // not depend on the machine's adapter.
        labelService = std::make_shared<pos::ThermalPrinterService>(
            profiles, preferences, pos::PrinterProfile::label,
            std::make_shared<pos::PrinterManager>(pos::PrinterManager::standardParts(
                std::make_shared<pos::PlatformBluetoothLeLink>(std::make_shared<UnavailableBluetoothLe>()))));
        // The same object the service writes to, so screens and tests see its saved settings.
        sl.registerSingleton<Preferences>(preferences);
        sl.registerSingleton<pos::ThermalPrinterService>(labelService, QStringLiteral("label_printer_service"));
        // A factory, so each screen gets its own cubit while all of them share one service.
        sl.registerFactory<pos::PrinterCubit>([this] { return std::make_shared<pos::PrinterCubit>(labelService); },
                                              QStringLiteral("label_printer_cubit"));
        navigator = new Navigator;
        host = CustomLoader::init(navigator);
        navigatorKey.attach(navigator);
        // A page beneath, so the pages under test can be left.
        navigator->push(PageRoute{{QStringLiteral("/"), {}}, [](QWidget *parent) { return new QWidget(parent); }});
        host->resize(1280, 800);
        host->show();
    }

    void TearDown() override {
        // The window goes while the locator is still filled, because screens may look entries up
        // as they close.
        delete host;
        host = nullptr;
        navigator = nullptr;
        // Lets events still queued run before the entries disappear.
        QCoreApplication::processEvents();
        sl.reset();
        // The texts belong to one shared instance, so they are emptied for the tests that follow.
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
    }

    // The label printer's saved connection: the loopback printer, speaking `language`.
    pos::PrinterConfig loopbackConfig(pos::PrinterLanguage language = pos::PrinterLanguage::tsc) const {
        pos::PrinterConfig config = pos::PrinterConfig::defaultLabel();
        config.connectionType = pos::PrinterConnectionType::network;
        config.ipAddress = printer.host();
        config.port = printer.port();
        config.printerLanguage = language;
        // Keeps a test against a refusing printer short.
        config.maxRetries = 1;
        return config;
    }
    void saveLoopbackConnection() {
        labelService->updateConfig(loopbackConfig());
        testing_support::await(labelService->saveConfig());
    }

    // What reached the printer: connections that carried bytes (a reachability probe carries none).
    QList<QByteArray> jobs() const {
        // One entry for each connection, in the order the printer lists them.
        QList<QByteArray> out;
        for (const QByteArray &bytes : printer.connections())
            if (!bytes.isEmpty()) out << bytes;
        return out;
    }

    void screenshot(const QString &name) { testing_support::saveScreenshot(host, name); }
};

} // namespace label_testing
