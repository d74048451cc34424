/*
 * Fills a new database with the demo world: permissions, accounts, stores, roles and grants first,
 * then the data of the other seeds. addUser writes a user and its password, role and
 * createStoreOwnerRole create a role and return its id, and grantRole ties user, store and role
 * together. The order carries meaning: the store owners are added before the stores that name
 * them, roles exist before their grants, and later seeds lean on the fixed ids set up here. One
 * pass in between gives store accounts their store_id.
 */
#include "seed/demo_seed.h"

#include <tuple>

#include "seed/banner_seed.h"
#include "seed/category_seed.h"
#include "seed/brand_seed.h"
#include "seed/coin_seed.h"
#include "seed/streak_seed.h"
#include "routes/spin_routes.h"
#include "routes/platform_notification_routes.h"
#include "seed/broadcast_audience_seed.h"
#include "seed/demo_data.h"
#include "seed/eproduct_seed.h"
#include "seed/inventory_seed.h"
#include "seed/notification_seed.h"
#include "seed/order_seed.h"
#include "seed/permission_catalog.h"
#include "seed/pos_seed.h"
#include "seed/promotion_seed.h"
#include "seed/store_seed.h"
#include "seed/store_plan_seed.h"
#include "seed/store_admin_seed.h"
#include "seed/review_seed.h"
#include "seed/location_seed.h"
#include "seed/unit_seed.h"
#include "seed/wallet_seed.h"
#include "store/accounts.h"
#include "store/document_store.h"

namespace standin::seed {

namespace {

QString q(const char *text) { return QString::fromUtf8(text); }

// Filled by position in the calls below. The two flags at the end are easy to swap: the pending
// account is false, false and the mfa account true, true.
struct DemoUser {
    const char *id;
    const char *userName;
    const char *firstName;
    const char *lastName;
    const char *email;
    const char *phone;  // may be null
    const char *userType;
    const char *password;
    bool verified;
    bool mfa;
};

// Only the phone may be null, because a Json string cannot be made from a null pointer; the other
// texts have to be given. No store_id is written here, which the pass after the grants in
// seedDemoData relies on.
void addUser(DocumentStore &documents, Accounts &accounts, const DemoUser &u) {
    documents.insertWithId(QStringLiteral("users"),
                           {{"_id", u.id},
                            {"user_name", u.userName},
                            {"first_name", u.firstName},
                            {"last_name", u.lastName},
                            {"email", u.email},
                            {"phone_number", u.phone ? Json(u.phone) : Json(nullptr)},
                            {"user_type", u.userType},
                            {"gender", nullptr},
                            {"profile_photo", nullptr},
                            {"email_verified", u.verified},
                            {"mfa_enabled", u.mfa}});
    accounts.setPassword(q(u.id), q(u.password));
}

// Makes a role and returns its id for grantRole. A role is made for one store, so the Cashier of
// SR01 and the Cashier of PP01 are two roles with the same name and code. A null storeId becomes
// an empty string, which is how the platform role is made.
QString role(Accounts &accounts, const char *storeId, const char *name, const char *code, const char *description,
             const QStringList &grants) {
    const auto document = accounts.createRole(storeId ? q(storeId) : QString(), q(name), q(code), q(description),
                                              permissionKeys(grants));
    return textOf(document, "_id");
}

} // namespace

// Unlike role, this also records the new role as the store's owner role, which needs the id that
// createRole has just returned. PP01 and KC01 get theirs this way below.
QString createStoreOwnerRole(Accounts &accounts, const QString &storeId) {
    const auto document = accounts.createRole(storeId, QStringLiteral("Store Owner"), QStringLiteral("store_owner"),
                                              QStringLiteral("Everything in the store"),
                                              permissionKeys(storeOwnerGrants()));
    const auto id = textOf(document, "_id");
    accounts.setOwnerRole(storeId, id);
    return id;
}

// Meant for a database without this data: a second run would insert the same fixed ids again.
// posProductCount is passed on to the counter's seed and used nowhere else here.
void seedDemoData(DocumentStore &documents, Accounts &accounts, int posProductCount) {
    for (const auto &entry : permissionCatalog()) {
        documents.create(QStringLiteral("permissions"), {{"permission", str(permissionKey(entry))},
                                                         {"module", entry.module},
                                                         {"resource", entry.resource},
                                                         {"action", entry.action},
                                                         {"description", entry.description}});
    }

    addUser(documents, accounts, {kSellerId, kSellerUserName, "Sokha", "Chan", kSellerEmail, kSellerPhone, "store",
                                  kSellerPassword, true, false});
    addUser(documents, accounts, {kShopId, kShopUserName, "Dara", "Keo", kShopEmail, "+85598765432", "store",
                                  kShopPassword, true, false});
    addUser(documents, accounts, {kAdminId, kAdminUserName, "Vanna", "Lim", kAdminEmail, nullptr, "admin",
                                  kAdminPassword, true, false});
    addUser(documents, accounts, {kMfaId, kMfaUserName, "Bopha", "Heng", kMfaEmail, nullptr, "store", kMfaPassword,
                                  true, true});
    addUser(documents, accounts, {kPendingId, kPendingUserName, "New", "User", kPendingEmail, nullptr, "store",
                                  kPendingPassword, false, false});
    addUser(documents, accounts, {kCashierId, kCashierUserName, "Sophea", "Kong", kCashierEmail, nullptr, "store",
                                  kCashierPassword, true, false});

    // The arguments after the name are the user, the store and the store's code. User and store
    // ids are both plain strings, so swapping them would still compile.
    accounts.createStore(QStringLiteral("Phnom Penh Central"), q(kSellerId), q(kStorePhnomPenhId), QStringLiteral("PP01"));
    accounts.createStore(QStringLiteral("Siem Reap Market"), q(kSellerId), q(kStoreSiemReapId), QStringLiteral("SR01"));
    accounts.createStore(QStringLiteral("Battambang Corner"), q(kShopId), q(kStoreBattambangId), QStringLiteral("BB01"));
    accounts.createStore(QStringLiteral("Kep Seaside"), q(kMfaId), q(kStoreKepId), QStringLiteral("KP01"));
    accounts.createStore(QStringLiteral("Kampot Riverside"), q(kPendingId), q(kStoreKampotId), QStringLiteral("KC01"));

    // The role is created while the arguments are evaluated, so it exists before it is granted.
    accounts.grantRole(q(kSellerId), q(kStorePhnomPenhId), createStoreOwnerRole(accounts, q(kStorePhnomPenhId)));
    accounts.grantRole(q(kSellerId), q(kStoreSiemReapId),
                       role(accounts, kStoreSiemReapId, "Cashier", "cashier", "Sells at the counter", cashierGrants()));
    // Two rights on top of the manager's usual ones; the Manager of KP01 below gets the plain
    // list.
    accounts.grantRole(q(kShopId), q(kStoreBattambangId),
                       role(accounts, kStoreBattambangId, "Manager", "manager", "Runs the shop floor",
                            managerGrants() << QStringLiteral("coin.view") << QStringLiteral("wallet.view")));
    accounts.grantRole(q(kMfaId), q(kStoreKepId),
                       role(accounts, kStoreKepId, "Manager", "manager", "Runs the shop floor", managerGrants()));
    accounts.grantRole(q(kPendingId), q(kStoreKampotId), createStoreOwnerRole(accounts, q(kStoreKampotId)));
    // The three tuples must have exactly the same type, or the list cannot be deduced. The viewer
    // therefore also gets its grants from orderStaffGrants, with a null pointer in place of an
    // action.
    for (const auto &[id, email, userName, code, grants] :
         {std::tuple{kOrderManageId, kOrderManageEmail, kOrderManageUserName, "order_supervisor", orderStaffGrants("manage")},
          std::tuple{kOrderCancelId, kOrderCancelEmail, kOrderCancelUserName, "order_clerk", orderStaffGrants("cancel")},
          std::tuple{kOrderViewId, kOrderViewEmail, kOrderViewUserName, "order_viewer", orderStaffGrants(nullptr)}}) {
        addUser(documents, accounts, {id, userName, "Order", "Staff", email, nullptr, "store", kOrderStaffPassword, true, false});
        accounts.grantRole(q(id), q(kStoreBattambangId),
                           role(accounts, kStoreBattambangId, code, code, "Works on orders", grants));
    }
    addUser(documents, accounts, {kFlashSaleStaffId, kFlashSaleStaffUserName, "Flash", "Staff", kFlashSaleStaffEmail,
                                  nullptr, "store", kFlashSaleStaffPassword, true, false});
    accounts.grantRole(q(kFlashSaleStaffId), q(kStoreBattambangId),
                       role(accounts, kStoreBattambangId, "Flash sales", "flash_sales", "Runs the flash sales",
                            {QStringLiteral("promotion.view"), QStringLiteral("flash_sale.manage")}));
    addUser(documents, accounts, {kSettingsStaffId, kSettingsStaffUserName, "Settings", "Staff", kSettingsStaffEmail,
                                  nullptr, "store", kSettingsStaffPassword, true, false});
    accounts.grantRole(q(kSettingsStaffId), q(kStorePhnomPenhId),
                       role(accounts, kStorePhnomPenhId, "Settings", "settings_staff", "Looks after the store settings",
                            settingsStaffGrants()));
    accounts.grantRole(q(kCashierId), q(kStorePhnomPenhId),
                       role(accounts, kStorePhnomPenhId, "Cashier", "cashier", "Sells at the counter", cashierGrants()));
    addUser(documents, accounts, {kAccountantId, kAccountantUserName, "Chantha", "Ouk", kAccountantEmail, nullptr,
                                  "store", kAccountantPassword, true, false});
    accounts.grantRole(q(kAccountantId), q(kStoreBattambangId),
                       role(accounts, kStoreBattambangId, "Accountant", "accountant", "Reads the figures",
                            accountantGrants()));
    // The store id is left empty on both sides, in the role and in the grant, so the administrator
    // is tied to no store.
    accounts.grantRole(q(kAdminId), {},
                       role(accounts, nullptr, "Platform Administrator", "platform_admin",
                            "Runs the marketplace", platformAdminGrants()));
    // Each store account was made for the first store it works in; only that store changes it.
    for (const auto &user : documents.findBy(QStringLiteral("users"), QStringLiteral("user_type"), Json("store"))) {
        // Reads the stores back once the grants are made; run earlier, an account could come out
        // with no store and be left without a store_id.
        const auto stores = accounts.storesOf(textOf(user, "_id"));
        // An account with no store is passed over, and a store_id that is already set is kept. The
        // seller works in PP01 and SR01 and gets whichever storesOf lists first.
        if (!stores.empty() && textOf(user, "store_id").isEmpty())
            documents.update(QStringLiteral("users"), textOf(user, "_id"), {{"store_id", stores.front().at("_id")}});
    }
    // Has to come before seedCategories, which reads the counter's categories and hangs its trees
    // under the first one of a store.
    seedPosDemoData(documents, posProductCount);
    seedCategories(documents);
    seedBrands(documents);
    seedBanners(documents);
    seedInventory(documents);
    seedUnits(documents);
    seedLocations(documents);
    seedNotifications(documents);
    seedReviews(documents);
    seedOrderDemoData(documents);
    seedPromotions(documents);
    seedAdminListStores(documents);
    seedStoreProfiles(documents);
    seedListingQueue(documents);
    // Uses the fixed ids of the two sellers, PP01 and BB01 for its wallets and cash-outs, so they
    // must match the accounts and stores created above.
    seedCoins(documents);
    seedWallets(documents);
    seedStorePlans(documents);
    seedStreak(documents);
    seedSpinGames(documents);
    // Adds more users after the store_id pass; they are of type customer, which that pass does not
    // select.
    seedBroadcastAudience(documents);
    seedPlatformNotifications(documents);
}

} // namespace standin::seed
