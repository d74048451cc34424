/*
 * Holds the list of known permissions and the sets of them that the demo roles get. Roles are
 * written as short "resource.action" pairs; permissionKeys looks each pair up in the catalogue and
 * returns the full key with its module in front. A pair missing from the catalogue stops that step
 * with an exception, so a misspelt grant shows up when the keys are made and not later as a silent
 * refusal. The grant functions themselves check nothing.
 */
#include "seed/permission_catalog.h"

#include <stdexcept>

namespace standin::seed {

// The list is built on the first call and shared from then on, so the returned reference stays
// valid for the rest of the program. A resource and action pair may appear only once, even across
// modules: permissionKeys takes the first match, and a second entry with the same pair could not
// be reached.
const std::vector<PermissionEntry> &permissionCatalog() {
    static const std::vector<PermissionEntry> catalog = {
        {"catalog", "product", "view", "View products"},
        {"catalog", "product", "create", "Create products"},
        {"catalog", "product", "update", "Edit products"},
        {"catalog", "product", "delete", "Delete products"},
        {"catalog", "product", "publish", "Publish products"},
        {"catalog", "category", "view", "View categories"},
        {"catalog", "category", "manage", "Manage categories"},
        {"catalog", "brand", "view", "View brands"},
        {"catalog", "brand", "manage", "Manage brands"},
        {"catalog", "unit", "view", "View units"},
        {"catalog", "unit", "manage", "Manage units"},
        {"catalog", "review", "view", "View reviews"},
        {"catalog", "review", "manage", "Manage reviews"},
        {"sales", "order", "view", "View orders"},
        {"sales", "order", "process", "Process orders"},
        {"sales", "order", "cancel", "Cancel orders"},
        {"sales", "order", "manage", "Manage orders"},
        {"sales", "sale", "create", "Make sales at the point of sale"},
        {"sales", "sale", "view", "View sales"},
        {"sales", "terminal", "view", "View terminals"},
        {"sales", "terminal", "manage", "Manage terminals"},
        {"inventory", "inventory", "view", "View stock"},
        {"inventory", "inventory", "stock-in", "Receive stock"},
        {"inventory", "inventory", "stock-out", "Issue stock"},
        {"inventory", "inventory", "transfer", "Transfer stock"},
        {"inventory", "inventory", "manage", "Manage stock"},
        {"inventory", "warehouse", "view", "View warehouses"},
        {"inventory", "warehouse", "manage", "Manage warehouses"},
        {"marketing", "coupon", "manage", "Manage coupons"},
        {"marketing", "flash_sale", "manage", "Manage flash sales"},
        {"marketing", "promotion", "view", "View promotions"},
        {"marketing", "banner", "manage", "Manage banners"},
        {"reports", "report", "view", "View the shift, terminal and stock reports"},
        {"reports", "analytics", "view", "View the takings: the overview, the sales and the financial reports"},
        {"reports", "analytics", "export", "Export analytics"},
        {"store", "settings", "manage", "Manage store settings"},
        {"store", "store", "update", "Edit the store"},
        {"store", "subscription", "manage", "Buy and cancel the store's plan"},
        {"store", "payout", "manage", "Change the store's receiving accounts"},
        {"staff", "user", "view", "View staff"},
        {"staff", "user", "manage", "Manage staff"},
        {"staff", "user", "assign", "Assign roles to staff"},
        {"staff", "role", "view", "View roles"},
        {"staff", "role", "manage", "Manage roles"},
        {"platform", "coin", "view", "View coins"},
        {"platform", "coin", "manage", "Manage coins"},
        {"platform", "wallet", "view", "View wallets"},
        {"platform", "wallet", "manage", "Manage wallets"},
        {"platform", "notification", "view", "View notifications"},
    };
    return catalog;
}

// The three parts are put in with one call, so a percent sign in one of them would not be taken
// for a placeholder. The entry for making a sale gives "sales.sale.create".
QString permissionKey(const PermissionEntry &entry) {
    return QStringLiteral("%1.%2.%3")
        .arg(QLatin1String(entry.module), QLatin1String(entry.resource), QLatin1String(entry.action));
}

// Keys come back in the order of the input, and a pair given twice gives its key twice. An empty
// list gives an empty list. The first unknown pair throws, so a caller never gets a partial
// result.
QStringList permissionKeys(const QStringList &resourceActions) {
    QStringList keys;
    for (const auto &pair : resourceActions) {
        bool found = false;
        for (const auto &entry : permissionCatalog()) {
            // The action may hold a hyphen and is compared as a whole: "inventory.stock-in"
            // matches the entry whose key is "inventory.inventory.stock-in". Case counts.
            if (pair == QLatin1String(entry.resource) + QLatin1Char('.') + QLatin1String(entry.action)) {
                keys << permissionKey(entry);
                found = true;
                break;
            }
        }
        // The message names the offending pair, as the lists passed in can be long.
        if (!found) throw std::invalid_argument(("not in the permission catalogue: " + pair).toStdString());
    }
    return keys;
}

// Everything in the catalogue except "brand.manage" and "banner.manage", which only
// platformAdminGrants holds. The list is written out and not derived, so a new catalogue entry
// reaches the owner only when it is added here too.
QStringList storeOwnerGrants() {
    return {QStringLiteral("product.view"),      QStringLiteral("product.create"),
            QStringLiteral("product.update"),    QStringLiteral("product.delete"),
            QStringLiteral("product.publish"),   QStringLiteral("category.view"),
            QStringLiteral("category.manage"),   QStringLiteral("brand.view"),
            QStringLiteral("unit.view"),
            QStringLiteral("unit.manage"),       QStringLiteral("review.view"),
            QStringLiteral("review.manage"),     QStringLiteral("order.view"),
            QStringLiteral("order.process"),     QStringLiteral("order.cancel"),
            QStringLiteral("order.manage"),      QStringLiteral("sale.create"),
            QStringLiteral("sale.view"),         QStringLiteral("terminal.view"),
            QStringLiteral("terminal.manage"),   QStringLiteral("inventory.view"),
            QStringLiteral("inventory.stock-in"), QStringLiteral("inventory.stock-out"),
            QStringLiteral("inventory.transfer"), QStringLiteral("inventory.manage"),
            QStringLiteral("warehouse.view"),    QStringLiteral("warehouse.manage"),
            QStringLiteral("coupon.manage"),     QStringLiteral("flash_sale.manage"),
            QStringLiteral("promotion.view"),    QStringLiteral("report.view"),
            QStringLiteral("analytics.view"),    QStringLiteral("analytics.export"),
            QStringLiteral("settings.manage"),   QStringLiteral("store.update"),
            QStringLiteral("subscription.manage"), QStringLiteral("payout.manage"),
            QStringLiteral("user.view"),         QStringLiteral("user.manage"),
            QStringLiteral("user.assign"),       QStringLiteral("role.view"),
            QStringLiteral("role.manage"),       QStringLiteral("notification.view"),
            QStringLiteral("coin.view"),         QStringLiteral("coin.manage"),
            QStringLiteral("wallet.view"),       QStringLiteral("wallet.manage")};
}

// Day-to-day work without the last word: orders can be processed but not cancelled, stock received
// and issued but not transferred, reviews read but not managed. Reports are included, the takings
// under "analytics" are not.
QStringList managerGrants() {
    return {QStringLiteral("product.view"),     QStringLiteral("product.create"),
            QStringLiteral("product.update"),   QStringLiteral("order.view"),
            QStringLiteral("order.process"),    QStringLiteral("inventory.view"),
            QStringLiteral("inventory.stock-in"), QStringLiteral("inventory.stock-out"),
            QStringLiteral("sale.create"),      QStringLiteral("sale.view"),
            QStringLiteral("report.view"),      QStringLiteral("review.view")};
}

// Figures only: this role can export the analytics but cannot open single orders or sales.
QStringList accountantGrants() {
    return {QStringLiteral("analytics.view"), QStringLiteral("analytics.export"), QStringLiteral("report.view")};
}

// "product.view" goes with the two sale rights; reports, stock and terminals stay closed to this
// role.
QStringList cashierGrants() {
    return {QStringLiteral("sale.create"), QStringLiteral("sale.view"), QStringLiteral("product.view")};
}

// Both pairs lie in the "store" module, so their keys are "store.settings.manage" and
// "store.store.update".
QStringList settingsStaffGrants() {
    // The settings page reads with either and saves with "store.update", which its rail entry asks too.
    return {QStringLiteral("settings.manage"), QStringLiteral("store.update")};
}

// "cancel" gives "order.view", "product.view" and "order.cancel". The action is not checked here:
// an unknown one, or an empty string, still makes a pair, and permissionKeys then throws on it.
QStringList orderStaffGrants(const char *orderAction) {
    QStringList grants{QStringLiteral("order.view"), QStringLiteral("product.view")};
    // Only a null pointer means no extra action.
    if (orderAction) grants << QStringLiteral("order.") + QString::fromLatin1(orderAction);
    return grants;
}

// Covers the shared parts of the marketplace and leaves out products, orders, sales and stock.
// Some rights stop short of the owner's: users can be managed but not assigned roles, and
// analytics viewed but not exported.
QStringList platformAdminGrants() {
    return {QStringLiteral("banner.manage"),     QStringLiteral("coin.view"),
            QStringLiteral("coin.manage"),       QStringLiteral("wallet.view"),
            QStringLiteral("wallet.manage"),     QStringLiteral("notification.view"),
            QStringLiteral("category.view"),     QStringLiteral("category.manage"),
            QStringLiteral("brand.view"),        QStringLiteral("brand.manage"),
            QStringLiteral("store.update"),      QStringLiteral("user.view"),
            QStringLiteral("user.manage"),       QStringLiteral("role.view"),
            QStringLiteral("role.manage"),       QStringLiteral("report.view"),
            QStringLiteral("analytics.view")};
}

} // namespace standin::seed
