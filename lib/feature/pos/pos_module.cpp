// presentation/ groups the counter's screens by what they are: selling/, shift/, bakong/,
// history/, settings/, customer_display/ and printer_settings/. A holder lives in the folder of
// the screens it serves.
#include "feature/pos/pos_module.h"

#include "core/di/module_rules.h"
#include "core/services/notification_pages.h"
#include "core/platform/bluetooth_le.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/preferences.h"
#include "core/services/box_store.h"
#include "core/utils/app_config.h"
#include "feature/onboarding/data/onboarding_service.h"
#include "feature/pos/data/currency_repository_impl.h"
#include "feature/pos/data/customer_display_window_service.h"
#include "feature/pos/data/pos_draft_sale_service.h"
#include "feature/pos/data/pos_repository_impl.h"
#include "feature/pos/domain/pos_repository.h"
#include "feature/pos/pos_notification_pages.h"
#include "feature/pos/presentation/bakong/bakong_cubit.h"
#include "feature/pos/presentation/selling/cart_cubit.h"
#include "feature/pos/presentation/settings/currency_cubit.h"
#include "feature/pos/presentation/selling/customer_cubit.h"
#include "feature/pos/presentation/customer_display/customer_display_controller.h"
#include "feature/pos/presentation/history/draft_sale_cubit.h"
#include "feature/pos/presentation/selling/payment_cubit.h"
#include "feature/pos/presentation/selling/pos_product_cubit.h"
#include "feature/pos/presentation/shift/pos_terminals_cubit.h"
#include "feature/pos/presentation/printer_settings/printer_cubit.h"
#include "feature/pos/presentation/printer_settings/printer_profile_cubit.h"
#include "feature/pos/presentation/history/sale_history_cubit.h"
#include "feature/pos/presentation/shift/shift_report_cubit.h"
#include "feature/pos/printing/platform_bluetooth_le_link.h"
#include "feature/pos/printing/printer_config.h"
#include "feature/pos/printing/printer_manager.h"
#include "feature/pos/printing/printer_profile_repository_impl.h"
#include "feature/pos/printing/stored_printer_profile.h"
#include "feature/pos/printing/thermal_printer_service.h"
#include "feature/pos/data/stored_currency_records.h"

namespace pos {

namespace {

const QString kLabelPrinterService = QStringLiteral("label_printer_service");
const QString kLabelPrinterCubit = QStringLiteral("label_printer_cubit");
const QString kPrinterProfilesBox = QStringLiteral("pos_printer_profiles_v1");
const QString kCurrencyAuditBox = QStringLiteral("pos_currency_audit_logs_v1");
const QString kExchangeRateBox = QStringLiteral("pos_exchange_rate_history_v1");

template <class Holder>
void posHolder(Locator &locator) {
    locator.registerFactory<Holder>([&locator] { return std::make_shared<Holder>(locator.get<PosRepository>()); });
}

template <class Adapter>
void registerAdapterIfFree(BoxStore &store) {
    auto adapter = std::make_shared<Adapter>();
    if (!store.isAdapterRegistered(adapter->typeId())) store.registerAdapter(std::move(adapter));
}

PrinterConfig defaultPrinterConfig(const QString &address) {
    PrinterConfig config = PrinterConfig::defaultReceipt();
    config.ipAddress = address;
    return config;
}

// The onboarding hook: a default receipt profile, then a default label profile, one after the other.
QCoro::Task<> ensureDefaultPrinterProfiles(std::shared_ptr<PrinterProfileRepository> profiles, QString printerAddress) {
    const PrinterConfig receipt = defaultPrinterConfig(printerAddress);
    co_await profiles->ensureDefaultProfileExists(receipt, QStringLiteral("Default Printer"));

    PrinterConfig label = receipt;  // its own name stays "Default Printer"
    label.profile = PrinterProfile::label;
    label.printerLanguage = PrinterLanguage::tsc;
    co_await profiles->ensureDefaultProfileExists(label, QStringLiteral("Default Label Printer"));
}

} // namespace

void registerRecordAdapters(BoxStore &boxes) {
    registerAdapterIfFree<StoredPrinterProfileAdapter>(boxes);
    registerAdapterIfFree<StoredCurrencyAuditLogEntryAdapter>(boxes);
    registerAdapterIfFree<StoredExchangeRateAdapter>(boxes);
}

void registerPos(Locator &locator) {
    registerRepository<PosRepository, PosRepositoryImpl>(locator);
    locator.registerLazySingleton<PosDraftSaleService>(
        [&locator] { return std::make_shared<PosDraftSaleService>(locator.get<TextBox>(QStringLiteral("pos_drafts"))); });
    // Each printing service owns its manager, so receipts and labels never share a connection.
    auto printerManager = [] {
        auto bluetooth = PluginRegistry::instance().find<BluetoothLe>();
        if (!bluetooth) bluetooth = std::make_shared<UnavailableBluetoothLe>();
        return std::make_shared<PrinterManager>(
            PrinterManager::standardParts(std::make_shared<PlatformBluetoothLeLink>(std::move(bluetooth))));
    };
    locator.registerLazySingleton<ThermalPrinterService>([&locator, printerManager] {
        return std::make_shared<ThermalPrinterService>(locator.get<PrinterProfileRepository>(),
                                                       locator.get<Preferences>(), PrinterProfile::receipt,
                                                       printerManager());
    });
    locator.registerLazySingleton<ThermalPrinterService>(
        [&locator, printerManager] {
            return std::make_shared<ThermalPrinterService>(locator.get<PrinterProfileRepository>(),
                                                           locator.get<Preferences>(), PrinterProfile::label,
                                                           printerManager());
        },
        kLabelPrinterService);
    locator.registerFactory<PrinterCubit>(
        [&locator] { return std::make_shared<PrinterCubit>(locator.get<ThermalPrinterService>()); });
    locator.registerFactory<PrinterCubit>(
        [&locator] { return std::make_shared<PrinterCubit>(locator.get<ThermalPrinterService>(kLabelPrinterService)); },
        kLabelPrinterCubit);
    locator.registerLazySingleton<PrinterProfileRepository>(
        [&locator] { return std::make_shared<PrinterProfileRepositoryImpl>(locator.get<RecordBox>(kPrinterProfilesBox)); });
    locator.registerFactory<PrinterProfileCubit>([&locator] {
        return std::make_shared<PrinterProfileCubit>(
            locator.get<PrinterProfileRepository>(), locator.get<onboarding::OnboardingService>(),
            defaultPrinterConfig(locator.get<AppConfig>()->defaultPrinterAddress));
    });

    const QString printerAddress = locator.get<AppConfig>()->defaultPrinterAddress;
    locator.registerSingleton<onboarding::OnboardingService::MarkedSeenHook>(
        std::make_shared<onboarding::OnboardingService::MarkedSeenHook>([&locator, printerAddress] {
            return ensureDefaultPrinterProfiles(locator.get<PrinterProfileRepository>(), printerAddress);
        }));

    locator.registerLazySingleton<CurrencyRepository>([&locator] {
        return std::make_shared<CurrencyRepositoryImpl>(locator.get<RecordBox>(kCurrencyAuditBox),
                                                        locator.get<RecordBox>(kExchangeRateBox),
                                                        locator.get<Preferences>());
    });
    // The same store, as the product screens read it.
    locator.registerLazySingleton<CurrencySettingsReader>(
        [&locator]() -> std::shared_ptr<CurrencySettingsReader> { return locator.get<CurrencyRepository>(); });
    locator.registerFactory<CurrencyCubit>(
        [&locator] { return std::make_shared<CurrencyCubit>(locator.get<CurrencyRepository>()); });
    registerCustomerDisplayIfNeeded(locator);
    locator.registerFactory<DraftSaleCubit>(
        [&locator] { return std::make_shared<DraftSaleCubit>(locator.get<PosDraftSaleService>()); });
    posHolder<PosProductCubit>(locator);
    locator.registerFactory<CartCubit>(
        [&locator] { return std::make_shared<CartCubit>(locator.get<CustomerDisplayController>()); });
    posHolder<CustomerCubit>(locator);
    posHolder<PaymentCubit>(locator);
    posHolder<SaleHistoryCubit>(locator);
    posHolder<ShiftReportCubit>(locator);
    posHolder<PosTerminalsCubit>(locator);
    locator.registerFactory<BakongCubit>([&locator] {
        return std::make_shared<BakongCubit>(locator.get<ApiClient>(), locator.get<CustomerDisplayController>());
    });
    registerPosNotificationPages(*locator.get<NotificationPages>());
}

void registerCustomerDisplayIfNeeded(Locator &locator) {
    if (!locator.isRegistered<CustomerDisplayWindowService>())
        locator.registerLazySingleton<CustomerDisplayWindowService>(
            [] { return std::make_shared<CustomerDisplayWindowService>(); });
    if (!locator.isRegistered<CustomerDisplayController>())
        locator.registerLazySingleton<CustomerDisplayController>([&locator] {
            return std::make_shared<CustomerDisplayController>(locator.get<CustomerDisplayWindowService>());
        });
}

} // namespace pos
