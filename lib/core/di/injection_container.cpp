/*
 * Wires the window's object graph into the service locator. It settles the configuration, the
 * stores and the box store first and registers them as ready instances, opens the local boxes, and
 * then mostly records builders that fetch their dependencies with sl.get when they run. A builder
 * may therefore name a type registered further down, as long as nobody asks for it before that
 * registration. Lazy singletons are shared by all callers, while factories make a new holder for
 * each request.
 */
#include "core/di/injection_container.h"

#include "core/di/service_locator.h"
#include "core/network/api_client.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/services/auth_service.h"
#include "core/services/box_store.h"
#include "core/services/geocoding_service.h"
#include "core/services/notification_pages.h"
#include "core/services/notification_service.h"
#include "core/services/social_auth_service.h"
#include "core/services/socket_service.h"
#include "feature/app_config/app_config_placeholders.h"
#include "feature/app_update/app_update_placeholders.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/auth/domain/auth_repository.h"
#include "feature/auth/presentation/auth_bloc.h"
#include "feature/banner/banner_placeholders.h"
#include "feature/brand/brand_placeholders.h"
#include "feature/category/category_placeholders.h"
#include "feature/coin/coin_placeholders.h"
#include "feature/delivery_config/delivery_config_placeholders.h"
#include "feature/inventory/inventory_placeholders.h"
#include "feature/location/location_placeholders.h"
#include "feature/notification/notification_placeholders.h"
#include "feature/onboarding/data/onboarding_service.h"
#include "feature/order/order_placeholders.h"
#include "feature/permission/data/permission_repository_impl.h"
#include "feature/permission/domain/permission_repository.h"
#include "feature/permission/presentation/permission_cubit.h"
#include "feature/platform_notification/platform_notification_placeholders.h"
#include "feature/pos/pos_placeholders.h"
#include "feature/pos/presentation/cart_cubit.h"
#include "feature/pos/printing/platform_bluetooth_le_link.h"
#include "feature/product/product_placeholders.h"
#include "feature/product_review/product_review_placeholders.h"
#include "feature/promotion/promotion_placeholders.h"
#include "feature/purchase/purchase_placeholders.h"
#include "feature/reports/reports_placeholders.h"
#include "feature/roles/roles_placeholders.h"
#include "feature/seller/seller_placeholders.h"
#include "feature/spin/spin_placeholders.h"
#include "feature/store/store_placeholders.h"
#include "feature/store_analytics/store_analytics_placeholders.h"
#include "feature/store_management/store_management_placeholders.h"
#include "feature/store_users/store_users_placeholders.h"
#include "feature/streak/streak_placeholders.h"
#include "feature/subscription/subscription_placeholders.h"
#include "feature/uom/uom_placeholders.h"
#include "feature/wallet/wallet_placeholders.h"
#include "feature/warehouse/warehouse_placeholders.h"
#include "core/widgets/refresh_bloc.h"
// Named pages and notification pages, each defined by its feature.
#include "feature/auth/auth_routes.h"
#include "feature/inventory/inventory_notification_pages.h"
#include "feature/onboarding/onboarding_routes.h"
#include "feature/order/order_notification_pages.h"
#include "feature/pos/pos_notification_pages.h"
#include "feature/seller/seller_routes.h"
#include "feature/settings/settings_routes.h"

#include <QStringList>

#include <stdexcept>

namespace injection_container {

namespace {

// These two names separate the label printer's service and cubit from the unnamed receipt ones of
// the same C++ type. Without the name, a lookup gets the receipt printer.
const QString kLabelPrinterService = QStringLiteral("label_printer_service");
const QString kLabelPrinterCubit = QStringLiteral("label_printer_cubit");
// Each box name serves twice, as the name the box is opened under in the store and as the locator
// name of its RecordBox. Changing one makes init open a box under another name, so records kept
// under the old name would no longer be found.
const QString kPrinterProfilesBox = QStringLiteral("pos_printer_profiles_v1");
const QString kCurrencyAuditBox = QStringLiteral("pos_currency_audit_logs_v1");
const QString kExchangeRateBox = QStringLiteral("pos_exchange_rate_history_v1");

// The key is the abstract repository, the builder its implementation on the shared API client.
template <class Key, class Impl>
void repository() {
    // ApiClient is fetched inside the builder, so registering a repository does not create the
    // client. The first repository built creates it and the later ones share it.
    sl.registerLazySingleton<Key>([] { return std::make_shared<Impl>(sl.get<ApiClient>()); });
}

// For implementations that are built without the API client; otherwise the same lazy, shared
// registration as repository().
template <class Key, class Impl>
void emptyRepository() {
    sl.registerLazySingleton<Key>([] { return std::make_shared<Impl>(); });
}

// Each request gets a new report holder with its own state, over the one shared repository and
// export service.
template <class Holder>
void report() {
    sl.registerFactory<Holder>([] {
        return std::make_shared<Holder>(sl.get<reports::ReportsRepository>(), sl.get<reports::DataExportService>());
    });
}

// The same pattern for point-of-sale holders that need nothing but PosRepository.
template <class Holder>
void posHolder() {
    sl.registerFactory<Holder>([] { return std::make_shared<Holder>(sl.get<pos::PosRepository>()); });
}

// The type id can only be read from an instance, so the adapter is built before the check. If the
// store already has an adapter for that id, the new one is dropped and the registered one stays,
// which lets init run against a store that was prepared earlier.
template <class Adapter>
void registerAdapterIfFree(BoxStore &store) {
    auto adapter = std::make_shared<Adapter>();
    if (!store.isAdapterRegistered(adapter->typeId())) store.registerAdapter(std::move(adapter));
}

// Only the address differs from the built-in receipt defaults. It is copied as it comes, so an
// empty configured address stays empty in the profile.
pos::PrinterConfig defaultPrinterConfig(const QString &address) {
    pos::PrinterConfig config = pos::PrinterConfig::defaultReceipt();
    config.ipAddress = address;
    return config;
}

// The onboarding hook: a default receipt profile, then a default label profile, one after the other.
QCoro::Task<> ensureDefaultPrinterProfiles(QString printerAddress) {
    // Looked up when the hook runs, not during init, and this may be what first builds the
    // repository. The address is taken by value because the coroutine can outlive its caller's
    // string while it is suspended.
    auto profiles = sl.get<pos::PrinterProfileRepository>();
    const pos::PrinterConfig receipt = defaultPrinterConfig(printerAddress);
    co_await profiles->ensureDefaultProfileExists(receipt, QStringLiteral("Default Printer"));

    // Starting from the receipt copy keeps the same address for both profiles; only the profile
    // kind and the printer language change.
    pos::PrinterConfig label = receipt;  // its own name stays "Default Printer"
    label.profile = pos::PrinterProfile::label;
    label.printerLanguage = pos::PrinterLanguage::tsc;
    // Starts only after the receipt profile is done. If that first step throws, the label profile
    // is not attempted and the error reaches whoever awaits the hook's task.
    co_await profiles->ensureDefaultProfileExists(label, QStringLiteral("Default Label Printer"));
}

} // namespace

QCoro::Task<> init() { co_await init(InitOptions{}); }

// Nothing in this body awaits, so all registrations are made in one uninterrupted run. An
// exception, such as a box that cannot be recovered, is kept in the returned task and thrown when
// that task is awaited; the registrations after that point are then not made.
QCoro::Task<> init(InitOptions options) {
    // A local copy, gone when init ends. Builders that need it later therefore capture config by
    // value; capturing it by reference would leave them with a dangling one.
    const AppConfig config = options.config ? *options.config : AppConfig::load();
    auto secureStore = options.secureStore ? options.secureStore : PluginRegistry::instance().get<SecureStore>();
    auto preferences = options.preferences ? options.preferences : PluginRegistry::instance().get<Preferences>();
    auto boxes = BoxStore::initialise(options.boxHomeFolder);

    // What the composition root hands on to the rest of the window.
    sl.registerSingleton<AppConfig>(std::make_shared<AppConfig>(config));
    // The stores are registered as the very instances chosen above, so a store passed in through
    // the options is also the one every later sl.get returns.
    sl.registerSingleton<SecureStore>(secureStore);
    sl.registerSingleton<Preferences>(preferences);
    sl.registerSingleton<BoxStore>(boxes);

    sl.registerFactory<RefreshBloc>([] { return std::make_shared<RefreshBloc>(); });
    // AuthService depends on the two stores alone. That keeps the graph free of circles, since
    // ApiClient, SocketService and several holders are built on top of it.
    sl.registerLazySingleton<AuthService>([secureStore, preferences] {
        return std::make_shared<AuthService>(secureStore, preferences);
    });
    // Created now rather than lazily because the features add their pages to this object at the
    // end of init. NotificationService captures the same pointer, so it sees those pages even
    // though its builder is registered before they are added.
    auto notificationPages = std::make_shared<NotificationPages>();
    sl.registerSingleton<NotificationPages>(notificationPages);
    sl.registerLazySingleton<NotificationService>([boxes, notificationPages] {
        return std::make_shared<NotificationService>(nullptr, boxes, notificationPages);
    });
    // The first request for the socket service also builds AuthService and NotificationService if
    // nobody has asked for them yet.
    sl.registerLazySingleton<SocketService>([config] {
        return std::make_shared<SocketService>(sl.get<AuthService>(), sl.get<NotificationService>(),
                                               config.apiBaseUrl);
    });
    sl.registerLazySingleton<SocialAuthService>([] { return std::make_shared<SocialAuthService>(); });
    sl.registerLazySingleton<ApiClient>([config] { return std::make_shared<ApiClient>(sl.get<AuthService>(), config); });
    repository<auth::AuthRepository, auth::AuthRepositoryImpl>();

    // These boxes are opened here and not at first use. All four share the type TextBox, so the
    // name is the only thing that tells them apart, and the lookups further down must spell it
    // exactly the same, for example "pos_drafts" for the draft sales.
    for (const QString &name : {QStringLiteral("search_history"), QStringLiteral("image_search_history"),
                                QStringLiteral("pos_drafts"), QStringLiteral("app_update_prefs")})
        sl.registerSingleton<TextBox>(openTextBoxWithRecovery(*boxes, name), name);

    // Adapters first: opening a record box checks every stored type id.
    registerAdapterIfFree<pos::StoredPrinterProfileAdapter>(*boxes);
    registerAdapterIfFree<pos::StoredCurrencyAuditLogEntryAdapter>(*boxes);
    registerAdapterIfFree<pos::StoredExchangeRateAdapter>(*boxes);
    {
        // All three boxes are opened before any is registered, so a failure on the third leaves
        // none of them in the locator. The second loop pairs by position: opened[0] belongs to
        // kPrinterProfilesBox and opened[2] to kExchangeRateBox, so both lists must keep the same
        // order.
        const QStringList names{kPrinterProfilesBox, kCurrencyAuditBox, kExchangeRateBox};
        QList<std::shared_ptr<RecordBox>> opened;
        for (const QString &name : names) opened.append(openRecordBoxWithRecovery(*boxes, name));
        for (qsizetype i = 0; i < names.size(); ++i) sl.registerSingleton<RecordBox>(opened[i], names[i]);
    }

    repository<category::CategoryRepository, category::CategoryRepositoryImpl>();
    repository<brand::BrandRepository, brand::BrandRepositoryImpl>();
    emptyRepository<seller::SellerRepository, seller::SellerRepositoryImpl>();
    repository<product::ProductRepository, product::ProductRepositoryImpl>();
    repository<inventory::InventoryRepository, inventory::InventoryRepositoryImpl>();
    repository<order::OrderRepository, order::OrderRepositoryImpl>();
    emptyRepository<purchase::PurchaseRepository, purchase::PurchaseRepositoryImpl>();
    repository<promotion::PromotionRepository, promotion::PromotionRepositoryImpl>();
    repository<coin::CoinRepository, coin::CoinRepositoryImpl>();
    repository<wallet::WalletRepository, wallet::WalletRepositoryImpl>();
    repository<spin::SpinAdminRepository, spin::SpinAdminRepositoryImpl>();
    repository<streak::StreakAdminRepository, streak::StreakAdminRepositoryImpl>();
    repository<subscription::SubscriptionRepository, subscription::SubscriptionRepositoryImpl>();
    repository<subscription::AdminSubscriptionRepository, subscription::AdminSubscriptionRepositoryImpl>();
    repository<uom::UomRepository, uom::UomRepositoryImpl>();
    repository<warehouse::WarehouseRepository, warehouse::WarehouseRepositoryImpl>();
    repository<location::LocationRepository, location::LocationRepositoryImpl>();
    repository<store::StoreRepository, store::StoreRepositoryImpl>();
    repository<store::StoreBakongRepository, store::StoreBakongRepositoryImpl>();
    sl.registerFactory<store::BakongAccountsCubit>([] {
        return std::make_shared<store::BakongAccountsCubit>(sl.get<store::StoreBakongRepository>(),
                                                            sl.get<auth::AuthRepository>());
    });
    // Written out because repository() passes only the API client. The cache is created together
    // with the repository, which is a singleton, so all callers share one cache.
    sl.registerLazySingleton<store_analytics::StoreAnalyticsRepository>([] {
        return std::make_shared<store_analytics::StoreAnalyticsRepositoryImpl>(
            sl.get<ApiClient>(), std::make_shared<store_analytics::StoreAnalyticsTtlCache>());
    });
    repository<reports::ReportsRepository, reports::ReportsRepositoryImpl>();
    sl.registerLazySingleton<reports::DataExportService>([] { return std::make_shared<reports::DataExportService>(); });
    report<reports::FinancialReportCubit>();
    report<reports::SalesReportCubit>();
    report<reports::InventoryReportCubit>();
    report<reports::InventoryTransactionsCubit>();
    // Not the same type as pos::ShiftReportCubit below. The locator keys them separately, so the
    // namespace decides which one a page gets.
    report<reports::ShiftReportCubit>();
    report<reports::TerminalReportCubit>();
    repository<store_users::StoreUsersRepository, store_users::StoreUsersRepositoryImpl>();
    repository<store_management::StoreManagementRepository, store_management::StoreManagementRepositoryImpl>();
    repository<roles::RolesRepository, roles::RolesRepositoryImpl>();
    repository<roles::PermissionCatalogRepository, roles::PermissionCatalogRepositoryImpl>();
    repository<permission::PermissionRepository, permission::PermissionRepositoryImpl>();
    repository<banner::BannerRepository, banner::BannerRepositoryImpl>();
    repository<platform_notification::PlatformNotificationRepository,
               platform_notification::PlatformNotificationRepositoryImpl>();
    repository<app_config::AppConfigRepository, app_config::AppConfigRepositoryImpl>();
    sl.registerFactory<app_config::AppConfigCubit>(
        [] { return std::make_shared<app_config::AppConfigCubit>(sl.get<app_config::AppConfigRepository>()); });
    // Needs the "app_update_prefs" box opened above; a changed name there has to be changed here
    // too.
    sl.registerLazySingleton<app_update::AppUpdateService>([] {
        return std::make_shared<app_update::AppUpdateService>(sl.get<app_config::AppConfigRepository>(),
                                                              sl.get<TextBox>(QStringLiteral("app_update_prefs")));
    });
    repository<delivery_config::DeliveryConfigRepository, delivery_config::DeliveryConfigRepositoryImpl>();
    sl.registerFactory<delivery_config::DeliveryConfigCubit>([] {
        return std::make_shared<delivery_config::DeliveryConfigCubit>(
            sl.get<delivery_config::DeliveryConfigRepository>());
    });
    repository<product::EProductRepository, product::EProductRepositoryImpl>();
    repository<product_review::ProductReviewRepository, product_review::ProductReviewRepositoryImpl>();
    repository<notification::NotificationRepository, notification::NotificationRepositoryImpl>();
    // Lives for the whole process: the inbox badge keeps polling after sign-out.
    sl.registerLazySingleton<notification::NotificationBadgeCubit>([] {
        return std::make_shared<notification::NotificationBadgeCubit>(sl.get<notification::NotificationRepository>(), sl.get<AuthService>());
    });

    repository<pos::PosRepository, pos::PosRepositoryImpl>();
    sl.registerLazySingleton<pos::PosDraftSaleService>(
        [] { return std::make_shared<pos::PosDraftSaleService>(sl.get<TextBox>(QStringLiteral("pos_drafts"))); });
    // Each printing service owns its manager, so receipts and labels never share a connection.
    auto printerManager = [] {
        // Looked up when a printer service is first built, not during init. Without a Bluetooth LE
        // plug-in the link gets an UnavailableBluetoothLe, so it is never handed a null pointer.
        // Each call of this lambda returns a new manager.
        auto bluetooth = PluginRegistry::instance().find<BluetoothLe>();
        if (!bluetooth) bluetooth = std::make_shared<UnavailableBluetoothLe>();
        return std::make_shared<pos::PrinterManager>(
            pos::PrinterManager::standardParts(std::make_shared<pos::PlatformBluetoothLeLink>(std::move(bluetooth))));
    };
    // The receipt printer is the unnamed registration. The builder captures printerManager by
    // value because the lambda is a local of init and is gone when the builder runs.
    // PrinterProfileRepository is registered only further down, which is fine for the same reason.
    sl.registerLazySingleton<pos::ThermalPrinterService>([printerManager] {
        return std::make_shared<pos::ThermalPrinterService>(sl.get<pos::PrinterProfileRepository>(), sl.get<Preferences>(),
                                                            pos::PrinterProfile::receipt, printerManager());
    });
    // Same type as above, kept apart by its name and given the label profile and a manager of its
    // own.
    sl.registerLazySingleton<pos::ThermalPrinterService>(
        [printerManager] {
            return std::make_shared<pos::ThermalPrinterService>(sl.get<pos::PrinterProfileRepository>(),
                                                                sl.get<Preferences>(), pos::PrinterProfile::label,
                                                                printerManager());
        },
        kLabelPrinterService);
    sl.registerFactory<pos::PrinterCubit>(
        [] { return std::make_shared<pos::PrinterCubit>(sl.get<pos::ThermalPrinterService>()); });
    sl.registerFactory<pos::PrinterCubit>(
        [] { return std::make_shared<pos::PrinterCubit>(sl.get<pos::ThermalPrinterService>(kLabelPrinterService)); },
        kLabelPrinterCubit);
    // Prints through the named label service; leaving the name out would still compile but would
    // send product labels to the receipt printer's service.
    sl.registerFactory<product::ProductLabelCubit>(
        [] { return std::make_shared<product::ProductLabelCubit>(sl.get<pos::ThermalPrinterService>(kLabelPrinterService)); });
    sl.registerLazySingleton<pos::PrinterProfileRepository>(
        [] { return std::make_shared<pos::PrinterProfileRepositoryImpl>(sl.get<RecordBox>(kPrinterProfilesBox)); });
    sl.registerFactory<pos::PrinterProfileCubit>(
        [] { return std::make_shared<pos::PrinterProfileCubit>(sl.get<pos::PrinterProfileRepository>()); });

    // The hook is a static member that outlives init, so it holds its own copy of the address
    // instead of a reference into config. Running init again replaces the hook with one for the
    // new address.
    const QString printerAddress = config.defaultPrinterAddress;
    onboarding::OnboardingService::onMarkedSeen = [printerAddress] { return ensureDefaultPrinterProfiles(printerAddress); };

    // Both boxes have the type RecordBox, so the compiler cannot catch swapped arguments: the
    // audit log goes first, the exchange rates second.
    sl.registerLazySingleton<pos::CurrencyRepository>([] {
        return std::make_shared<pos::CurrencyRepositoryImpl>(sl.get<RecordBox>(kCurrencyAuditBox),
                                                             sl.get<RecordBox>(kExchangeRateBox), sl.get<Preferences>());
    });
    sl.registerFactory<pos::CurrencyCubit>(
        [] { return std::make_shared<pos::CurrencyCubit>(sl.get<pos::CurrencyRepository>()); });
    sl.registerLazySingleton<GeocodingService>(
        [config] { return std::make_shared<GeocodingService>(config.addressSearchUrl); });
    // Each request builds a separate AuthBloc over the shared AuthService. MyApp requests one and
    // provides it to the widgets below, so code that needs the window's sign-in state should take
    // that one; sl.get would return a new holder.
    sl.registerFactory<auth::AuthBloc>(
        [] { return std::make_shared<auth::AuthBloc>(sl.get<auth::AuthRepository>(), sl.get<AuthService>()); });
    sl.registerFactory<permission::PermissionCubit>([] {
        return std::make_shared<permission::PermissionCubit>(sl.get<permission::PermissionRepository>(),
                                                             sl.get<AuthService>());
    });
    sl.registerFactory<brand::BrandBloc>(
        [] { return std::make_shared<brand::BrandBloc>(sl.get<brand::BrandRepository>()); });
    registerPosCustomerDisplayIfNeeded();
    sl.registerFactory<pos::DraftSaleCubit>(
        [] { return std::make_shared<pos::DraftSaleCubit>(sl.get<pos::PosDraftSaleService>()); });
    posHolder<pos::PosProductCubit>();
    // The controller is a singleton, so every cart and every BakongCubit below works with the same
    // customer display.
    sl.registerFactory<pos::CartCubit>(
        [] { return std::make_shared<pos::CartCubit>(sl.get<pos::CustomerDisplayController>()); });
    posHolder<pos::CustomerCubit>();
    posHolder<pos::PaymentCubit>();
    posHolder<pos::SaleHistoryCubit>();
    posHolder<pos::ShiftReportCubit>();
    sl.registerFactory<pos::BakongCubit>([] {
        return std::make_shared<pos::BakongCubit>(sl.get<ApiClient>(), sl.get<pos::CustomerDisplayController>());
    });

    // Named pages and the pages notification taps open, each defined by its feature.
    auth::registerAuthRoutes();
    onboarding::registerOnboardingRoutes();
    settings::registerSettingsRoutes();
    seller::registerSellerRoutes();
    // The pages must go into the object NotificationService captured; a new NotificationPages here
    // would never reach it.
    order::registerOrderNotificationPages(*notificationPages);
    pos::registerPosNotificationPages(*notificationPages);
    inventory::registerInventoryNotificationPages(*notificationPages);
    // With no co_await in the body, this statement is what makes init a coroutine.
    co_return;
}

// Each type is checked on its own, so a service registered beforehand is kept while a lacking
// controller is still added. Calling it again changes nothing.
void registerPosCustomerDisplayIfNeeded() {
    if (!sl.isRegistered<pos::CustomerDisplayWindowService>())
        sl.registerLazySingleton<pos::CustomerDisplayWindowService>(
            [] { return std::make_shared<pos::CustomerDisplayWindowService>(); });
    if (!sl.isRegistered<pos::CustomerDisplayController>())
        sl.registerLazySingleton<pos::CustomerDisplayController>([] {
            // Takes whichever window service is registered when the controller is first built,
            // including one that was there before this call.
            return std::make_shared<pos::CustomerDisplayController>(sl.get<pos::CustomerDisplayWindowService>());
        });
}

} // namespace injection_container
