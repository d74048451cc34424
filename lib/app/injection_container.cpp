/*
 * Fills the global service locator for one window. init() settles configuration and platform
 * stores, registers the core services, then the boxes, then each feature module. Most core
 * services are lazy: their lambdas run at the first get, so they may ask the locator for services
 * registered later. Boxes are opened either during init() or at first use, depending on the
 * options, and openBoxes() forces the second kind open.
 */
#include "app/injection_container.h"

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
#include "feature/app_config/app_config_module.h"
#include "feature/app_update/app_update_module.h"
#include "feature/auth/auth_module.h"
#include "feature/banner/banner_module.h"
#include "feature/brand/brand_module.h"
#include "feature/category/category_module.h"
#include "feature/coin/coin_module.h"
#include "feature/delivery_config/delivery_config_module.h"
#include "feature/inventory/inventory_module.h"
#include "feature/location/location_module.h"
#include "feature/notification/notification_module.h"
#include "feature/onboarding/onboarding_module.h"
#include "feature/order/order_module.h"
#include "feature/permission/permission_module.h"
#include "feature/platform_notification/platform_notification_module.h"
#include "feature/pos/pos_module.h"
#include "feature/product/product_module.h"
#include "feature/product_review/product_review_module.h"
#include "feature/promotion/promotion_module.h"
#include "feature/purchase/purchase_module.h"
#include "feature/reports/reports_module.h"
#include "feature/roles/roles_module.h"
#include "feature/seller/seller_module.h"
#include "feature/settings/settings_module.h"
#include "feature/spin/spin_module.h"
#include "feature/store/store_module.h"
#include "feature/store_analytics/store_analytics_module.h"
#include "feature/store_management/store_management_module.h"
#include "feature/store_users/store_users_module.h"
#include "feature/streak/streak_module.h"
#include "feature/subscription/subscription_module.h"
#include "feature/uom/uom_module.h"
#include "feature/wallet/wallet_module.h"
#include "feature/warehouse/warehouse_module.h"
#include "core/widgets/refresh_bloc.h"
// Named pages and notification pages, each defined by its feature.

#include <QStringList>

#include <stdexcept>

namespace injection_container {

namespace {

const QString kPrinterProfilesBox = QStringLiteral("pos_printer_profiles_v1");
const QString kCurrencyAuditBox = QStringLiteral("pos_currency_audit_logs_v1");
const QString kExchangeRateBox = QStringLiteral("pos_exchange_rate_history_v1");

// These two lists drive eager opening, lazy registration and openBoxes() alike, so a name added
// here reaches all three. The name is also the key under which the locator hands the box out.
QStringList textBoxNames() {
    return {QStringLiteral("search_history"), QStringLiteral("image_search_history"), QStringLiteral("pos_drafts"),
            QStringLiteral("app_update_prefs")};
}
QStringList recordBoxNames() { return {kPrinterProfilesBox, kCurrencyAuditBox, kExchangeRateBox}; }

// Opens everything during init(). Text boxes are registered one by one as they open, so those
// already opened stay registered if a later one throws.
void openBoxesNow(BoxStore &boxes) {
    for (const QString &name : textBoxNames()) sl.registerSingleton<TextBox>(openTextBoxWithRecovery(boxes, name), name);
    // Every record box is opened before any is registered.
    const QStringList names = recordBoxNames();
    // Collected first so that a throw while opening leaves no record box registered, rather than
    // some of them.
    QList<std::shared_ptr<RecordBox>> opened;
    for (const QString &name : names) opened.append(openRecordBoxWithRecovery(boxes, name));
    for (qsizetype i = 0; i < names.size(); ++i) sl.registerSingleton<RecordBox>(opened[i], names[i]);
}

// Registers openers only; no box is touched until somebody gets it by name. The lambdas copy the
// shared pointer and the name because they run long after the loop variables are gone.
void registerBoxesToOpenLater(const std::shared_ptr<BoxStore> &boxes) {
    for (const QString &name : textBoxNames())
        sl.registerLazySingleton<TextBox>([boxes, name] { return openTextBoxWithRecovery(*boxes, name); }, name);
    for (const QString &name : recordBoxNames())
        sl.registerLazySingleton<RecordBox>([boxes, name] { return openRecordBoxWithRecovery(*boxes, name); }, name);
}

} // namespace

QCoro::Task<> init() { co_await init(InitOptions{}); }

QCoro::Task<> init(InitOptions options) {
    // A value passed in the options wins; anything left unset comes from AppConfig::load() or the
    // plugin registry. Without those options, the platform's SecureStore and Preferences therefore
    // have to be in the registry before init() runs.
    const AppConfig config = options.config ? *options.config : AppConfig::load();
    auto secureStore = options.secureStore ? options.secureStore : PluginRegistry::instance().get<SecureStore>();
    auto preferences = options.preferences ? options.preferences : PluginRegistry::instance().get<Preferences>();
    auto boxes = BoxStore::initialise(options.boxHomeFolder);

    // What the composition root hands on to the rest of the window.
    sl.registerSingleton<AppConfig>(std::make_shared<AppConfig>(config));
    sl.registerSingleton<SecureStore>(secureStore);
    sl.registerSingleton<Preferences>(preferences);
    sl.registerSingleton<BoxStore>(boxes);

    // A factory, unlike the lazy singletons around it: each get yields a new RefreshBloc, so its
    // users do not share state.
    sl.registerFactory<RefreshBloc>([] { return std::make_shared<RefreshBloc>(); });
    sl.registerLazySingleton<AuthService>([secureStore, preferences] {
        return std::make_shared<AuthService>(secureStore, preferences);
    });
    // Created right away because two places need the same object: the locator, and the
    // notification service built later. Pages added through the locator are thus the ones the
    // service sees.
    auto notificationPages = std::make_shared<NotificationPages>();
    sl.registerSingleton<NotificationPages>(notificationPages);
    sl.registerLazySingleton<NotificationService>([boxes, notificationPages] {
        return std::make_shared<NotificationService>(nullptr, boxes, notificationPages);
    });
    // The first get of the socket service also brings up the auth and notification services if
    // nothing has asked for them yet. The configuration is captured by value, since the local copy
    // ends with init().
    sl.registerLazySingleton<SocketService>([config] {
        return std::make_shared<SocketService>(sl.get<AuthService>(), sl.get<NotificationService>(),
                                               config.apiBaseUrl);
    });
    sl.registerLazySingleton<SocialAuthService>([] { return std::make_shared<SocialAuthService>(); });
    sl.registerLazySingleton<ApiClient>([config] { return std::make_shared<ApiClient>(sl.get<AuthService>(), config); });

    // Adapters first: opening a record box checks every stored type id.
    pos::registerRecordAdapters(*boxes);
    // Later opening moves both the work and any failure from init() to the first get of each box.
    if (options.openBoxesLater)
        registerBoxesToOpenLater(boxes);
    else
        openBoxesNow(*boxes);

    // Each feature registers its own; the order follows each feature's first entry.
    auth::registerAuth(sl);
    // These calls share the one locator, and each module decides for itself what it registers.
    // They run after the core services and boxes, so a module may already get those while
    // registering.
    category::registerCategory(sl);
    brand::registerBrand(sl);
    seller::registerSeller(sl);
    product::registerProduct(sl);
    inventory::registerInventory(sl);
    order::registerOrder(sl);
    purchase::registerPurchase(sl);
    promotion::registerPromotion(sl);
    coin::registerCoin(sl);
    wallet::registerWallet(sl);
    spin::registerSpin(sl);
    streak::registerStreak(sl);
    subscription::registerSubscription(sl);
    uom::registerUom(sl);
    warehouse::registerWarehouse(sl);
    location::registerLocation(sl);
    store::registerStore(sl);
    store_analytics::registerStoreAnalytics(sl);
    reports::registerReports(sl);
    store_users::registerStoreUsers(sl);
    store_management::registerStoreManagement(sl);
    roles::registerRoles(sl);
    permission::registerPermission(sl);
    banner::registerBanner(sl);
    platform_notification::registerPlatformNotification(sl);
    app_config::registerAppConfig(sl);
    app_update::registerAppUpdate(sl);
    delivery_config::registerDeliveryConfig(sl);
    product_review::registerProductReview(sl);
    notification::registerNotification(sl);
    pos::registerPos(sl);
    onboarding::registerOnboarding(sl);
    settings::registerSettings(sl);
    // Takes only the search address from the captured configuration, and is built at the first get
    // like the other lazy services.
    sl.registerLazySingleton<GeocodingService>(
        [config] { return std::make_shared<GeocodingService>(config.addressSearchUrl); });
    // The only coroutine keyword in this function, and what makes it a coroutine that returns a
    // Task. Nothing above waits, so the registrations run through in one go, and an exception from
    // them reaches whoever awaits the task.
    co_return;
}

// Getting a box is enough to open it: after lazy registration the first get runs the opener, and
// after eager registration it just returns the open box. init() must have run before, as the names
// are registered there.
void openBoxes() {
    for (const QString &name : textBoxNames()) sl.get<TextBox>(name);
    for (const QString &name : recordBoxNames()) sl.get<RecordBox>(name);
}

// init() does not call this directly; it passes the same locator on to the pos module.
void registerPosCustomerDisplayIfNeeded() { pos::registerCustomerDisplayIfNeeded(sl); }

} // namespace injection_container
