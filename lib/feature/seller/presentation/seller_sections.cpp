#include "feature/seller/presentation/seller_sections.h"

#include "core/i18n/i18n.h"
#include "core/services/auth_service.h"
#include "feature/app_config/app_config_placeholder_pages.h"
#include "feature/banner/presentation/banners_page.h"
#include "feature/brand/presentation/brand_list_page.h"
#include "feature/category/presentation/platform/super_admin_category_page.h"
#include "feature/category/presentation/category_list_page.h"
#include "feature/coin/coin_placeholder_pages.h"
#include "feature/delivery_config/presentation/pages/delivery_config_page.h"
#include "feature/inventory/presentation/inventory_dashboard_page.h"
#include "feature/order/presentation/order_list_page.h"
#include "feature/notification/presentation/notification_page.h"
#include "feature/platform_notification/presentation/notification_hub_page.h"
#include "feature/pos/pos_shell_pages.h"
#include "feature/product/presentation/product_list_page.h"
#include "feature/product/eproduct/presentation/eproduct_page.h"
#include "feature/product_review/presentation/product_reviews_page.h"
#include "feature/promotion/presentation/promotions_page.h"
#include "feature/reports/presentation/reports_page.h"
#include "feature/roles/presentation/roles_page.h"
#include "feature/spin/spin_placeholder_pages.h"
#include "feature/store/presentation/store_settings_page.h"
#include "feature/store_analytics/presentation/pages/store_overview_page.h"
#include "feature/store_management/presentation/store_management_page.h"
#include "feature/store_users/presentation/store_users_page.h"
#include "feature/streak/streak_placeholder_pages.h"
#include "feature/subscription/subscription_placeholder_pages.h"
#include "feature/uom/presentation/unit_management_page.h"
#include "feature/warehouse/presentation/warehouse_list_page.h"
#include "feature/wallet/presentation/admin_store_withdrawals_page.h"
#include "feature/wallet/presentation/store_wallet_page.h"

#include <QHash>

#include <functional>

namespace seller {

namespace {

using Group = SellerRailGroup;

SellerSection keyed(int index, Group group, const char *key, char16_t icon, char16_t activeIcon,
                    const char *resource, const char *action, const char *route) {
    return {index,
            group,
            QString::fromLatin1(key),
            true,
            QChar(icon),
            QChar(activeIcon),
            QString::fromLatin1(resource),
            QString::fromLatin1(action),
            QString::fromLatin1(route)};
}

SellerSection platform(int index, const char *label, bool isKey, char16_t icon, const char *route) {
    return {index, Group::platform, QString::fromUtf8(label), isKey, QChar(icon), QChar(icon), {}, {},
            QString::fromLatin1(route)};
}

QList<SellerSection> buildTable() {
    const Group top = Group::top, store = Group::storeManagement, more = Group::moreTools;
    return {
        keyed(0, top, "seller.title", 0xE871, 0xE871, "analytics", "view", ""),
        keyed(22, top, "notification", 0xE7F5, 0xE7F4, "notification", "view", "/notifications"),
        keyed(1, store, "seller.features.pos", 0xF17E, 0xF17E, "sale", "create", "/pos"),
        keyed(2, store, "seller.features.product", 0xE1A1, 0xE1A1, "product", "view", "/products"),
        keyed(5, store, "seller.features.stock", 0xE53B, 0xE53B, "inventory", "view", "/stock"),
        keyed(3, store, "seller.features.orders", 0xF1CC, 0xF1CC, "order", "view", "/orders"),
        keyed(4, store, "seller.features.promotions", 0xE54E, 0xE54E, "promotion", "view", "/promotions"),
        keyed(24, store, "seller.features.coins", 0xE8E0, 0xE263, "coin", "view", "/coins"),
        keyed(29, store, "seller.features.wallet", 0xE850, 0xE850, "wallet", "view", "/wallet"),
        keyed(21, more, "seller.features.reviews", 0xE560, 0xF054, "review", "view", "/product-reviews"),
        keyed(19, more, "seller.features.category", 0xE574, 0xE574, "category", "view", "/categories"),
        keyed(20, more, "seller.features.brands", 0xE06B, 0xE06B, "brand", "view", "/brands"),
        keyed(18, more, "seller.features.unit", 0xE41C, 0xE41C, "unit", "view", "/units"),
        keyed(10, more, "seller.features.roles", 0xEF3D, 0xEF3D, "role", "view", "/roles"),
        keyed(9, more, "seller.features.terminals", 0xE30C, 0xE30C, "terminal", "view", "/terminals"),
        keyed(11, more, "seller.features.reports", 0xE85C, 0xE85C, "report", "view", "/reports"),
        keyed(6, more, "seller.features.warehouse", 0xEBB8, 0xEBB8, "warehouse", "view", "/warehouse"),
        keyed(7, more, "seller.features.users", 0xF02E, 0xF02E, "user", "view", "/users"),
        keyed(8, more, "seller.features.shop_settings", 0xE8B8, 0xE8B8, "store", "update", "/settings"),
        platform(12, "seller.features.banners", true, 0xE8EB, "/banners"),
        platform(13, "seller.features.app_config", true, 0xE429, "/app-config"),
        platform(14, "seller.features.eproduct", true, 0xEA12, "/eproduct"),
        platform(15, "seller.features.platform_categories", true, 0xE574, "/platform-categories"),
        platform(16, "seller.features.delivery_config", true, 0xE558, "/delivery-config"),
        platform(17, "seller.features.stores", true, 0xE563, "/stores"),
        platform(23, "seller.features.coin_platform", true, 0xE8E0, "/coin-platform"),
        platform(25, "seller.features.spin_game", true, 0xEB40, "/spin-games"),
        platform(27, "seller.features.coin_streak", true, 0xEFE8, "/coin-streak"),
        platform(26, "seller.features.platform_notifications", true, 0xE7F7, "/platform-notifications"),
        platform(28, "seller.features.store_subscriptions", true, 0xE7AF, "/subscriptions-admin"),
        platform(30, "wallet.admin.nav", true, 0xE84F, "/withdrawals"),
    };
}

template <class Page>
QWidget *make(QWidget *parent) {
    return new Page(parent);
}

using PageBuilder = std::function<QWidget *(QWidget *)>;

const QHash<QString, PageBuilder> &pageBuilders() {
    static const QHash<QString, PageBuilder> builders{
        {QStringLiteral("/pos"), make<pos::PosScreen>},
        {QStringLiteral("/notifications"), make<notification::NotificationPage>},
        {QStringLiteral("/products"), make<product::ProductListPage>},
        // The stock tab first, every warehouse.
        {QStringLiteral("/stock"),
         [](QWidget *parent) { return new inventory::InventoryDashboardPage(std::nullopt, 0, parent); }},
        {QStringLiteral("/orders"), make<order::OrderListPage>},
        {QStringLiteral("/promotions"), make<promotion::PromotionsPage>},
        {QStringLiteral("/coins"), make<coin::SellerCoinPage>},
        {QStringLiteral("/wallet"), make<wallet::StoreWalletPage>},
        {QStringLiteral("/product-reviews"), make<product_review::ProductReviewsPage>},
        {QStringLiteral("/categories"), make<category::CategoryListPage>},
        {QStringLiteral("/brands"), make<brand::BrandListPage>},
        {QStringLiteral("/units"), make<uom::UnitManagementPage>},
        {QStringLiteral("/roles"), make<roles::RolesPage>},
        {QStringLiteral("/terminals"), make<pos::PosTerminalsPage>},
        {QStringLiteral("/reports"), make<reports::ReportsPage>},
        {QStringLiteral("/warehouse"), make<warehouse::WarehouseListPage>},
        {QStringLiteral("/users"), make<store_users::StoreUsersPage>},
        {QStringLiteral("/settings"), make<store::StoreSettingsPage>},
        {QStringLiteral("/banners"), make<banner::BannersPage>},
        {QStringLiteral("/app-config"), make<app_config::AppConfigPage>},
        {QStringLiteral("/eproduct"), make<product::EProductPage>},
        {QStringLiteral("/platform-categories"), make<category::SuperAdminCategoryPage>},
        {QStringLiteral("/delivery-config"), make<delivery_config::DeliveryConfigPage>},
        {QStringLiteral("/stores"), make<store_management::StoreManagementPage>},
        {QStringLiteral("/coin-platform"), make<coin::AdminCoinPage>},
        {QStringLiteral("/spin-games"), make<spin::SpinGamesListPage>},
        {QStringLiteral("/coin-streak"), make<streak::StreakConfigPage>},
        {QStringLiteral("/platform-notifications"), make<platform_notification::NotificationHubPage>},
        {QStringLiteral("/subscriptions-admin"), make<subscription::AdminSubscriptionDashboardPage>},
        {QStringLiteral("/withdrawals"), make<wallet::AdminStoreWithdrawalsPage>},
    };
    return builders;
}

} // namespace

bool signedInAsAdmin(const std::shared_ptr<AuthService> &session) {
    const auto user = session ? session->currentUser() : std::nullopt;
    return user && user->userType == auth::UserType::admin;
}

bool storeChosen(const std::shared_ptr<AuthService> &session) {
    const auto user = session ? session->currentUser() : std::nullopt;
    return !user || (user->storeId && !user->storeId->isEmpty());
}

QString SellerSection::labelText() const { return labelIsKey ? i18n(label) : label; }

const QList<SellerSection> &sellerSections() {
    static const QList<SellerSection> table = buildTable();
    return table;
}

const SellerSection *sellerSection(int index) {
    for (const SellerSection &section : sellerSections())
        if (section.index == index) return &section;
    return nullptr;
}

QString RailGroupTitle::shown() const { return isKey ? i18n(text) : text; }

std::optional<RailGroupTitle> railGroupTitle(SellerRailGroup group) {
    switch (group) {
    case SellerRailGroup::top: return std::nullopt;
    case SellerRailGroup::storeManagement: return RailGroupTitle{QStringLiteral("seller.sections.store_management")};
    case SellerRailGroup::moreTools: return RailGroupTitle{QStringLiteral("seller.sections.more_tools")};
    case SellerRailGroup::platform: return RailGroupTitle{QStringLiteral("seller.sections.platform_admin")};
    }
    return std::nullopt;
}

std::optional<QString> routeForIndex(int index) {
    const SellerSection *section = sellerSection(index);
    if (!section || section->route.isEmpty()) return std::nullopt;
    return section->route;
}

std::optional<int> sectionForRoute(const QString &routeName) {
    if (routeName.isEmpty()) return std::nullopt;
    if (routeName == QLatin1String("/")) return section_index::overview;
    for (const SellerSection &section : sellerSections())
        if (section.route == routeName) return section.index;
    // The names under which the inbox and the notification service push their targets.
    if (routeName == QLatin1String("OrderListPage") || routeName == QLatin1String("OrderDetailPage"))
        return section_index::orders;
    if (routeName == QLatin1String("StockInPage")) return section_index::stock;
    return std::nullopt;
}

QWidget *buildSectionPage(const QString &routeName, QWidget *parent) {
    const auto &builders = pageBuilders();
    const auto it = builders.constFind(routeName);
    if (it != builders.constEnd()) return (*it)(parent);
    return new store_analytics::StoreOverviewPage(parent);
}

} // namespace seller
