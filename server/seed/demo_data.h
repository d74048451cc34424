#pragma once

// The demo accounts and stores a new database starts with. These are demo data for a local
// stand-in, not secrets; the README lists them.
namespace standin::seed {

inline constexpr const char *kSellerPassword = "Demo#2026";
inline constexpr const char *kShopPassword = "Demo#2026";
inline constexpr const char *kAdminPassword = "Admin#2026";
inline constexpr const char *kMfaPassword = "Demo#2026";
inline constexpr const char *kPendingPassword = "Demo#2026";
inline constexpr const char *kCashierPassword = "Demo#2026";

// A seller with two stores: "Store Owner" on PP01, "Cashier" on SR01.
inline constexpr const char *kSellerId = "66a000000000000000000001";
inline constexpr const char *kSellerEmail = "seller@orvane.test";
inline constexpr const char *kSellerUserName = "seller";
inline constexpr const char *kSellerPhone = "+85512345678";
// A seller with one store: "Manager" on BB01.
inline constexpr const char *kShopId = "66a000000000000000000002";
inline constexpr const char *kShopEmail = "shop@orvane.test";
inline constexpr const char *kShopUserName = "shop";
// The platform administrator (no store, user type "admin").
inline constexpr const char *kAdminId = "66a000000000000000000003";
inline constexpr const char *kAdminEmail = "admin@orvane.test";
inline constexpr const char *kAdminUserName = "admin";
// A seller with a second factor (a one-time code after the password): "Manager" on KP01.
inline constexpr const char *kMfaId = "66a000000000000000000004";
inline constexpr const char *kMfaEmail = "mfa@orvane.test";
inline constexpr const char *kMfaUserName = "mfa";
// A registered seller whose e-mail address is not verified yet: "Store Owner" on KC01.
inline constexpr const char *kPendingId = "66a000000000000000000005";
inline constexpr const char *kPendingEmail = "pending@orvane.test";
inline constexpr const char *kPendingUserName = "pending";
// Staff of BB01 whose order rights differ: manage only, cancel only, none (view only).
inline constexpr const char *kOrderStaffPassword = "Demo#2026";
inline constexpr const char *kOrderManageId = "66a0000000000000000000a1";
inline constexpr const char *kOrderManageEmail = "orders.manage@orvane.test";
inline constexpr const char *kOrderManageUserName = "orders_manage";
inline constexpr const char *kOrderCancelId = "66a0000000000000000000a2";
inline constexpr const char *kOrderCancelEmail = "orders.cancel@orvane.test";
inline constexpr const char *kOrderCancelUserName = "orders_cancel";
inline constexpr const char *kOrderViewId = "66a0000000000000000000a3";
inline constexpr const char *kOrderViewEmail = "orders.view@orvane.test";
inline constexpr const char *kOrderViewUserName = "orders_view";
// Staff of BB01 who may read promotions and manage flash sales, nothing else.
inline constexpr const char *kFlashSaleStaffPassword = "Demo#2026";
inline constexpr const char *kFlashSaleStaffId = "66a0000000000000000000a4";
inline constexpr const char *kFlashSaleStaffEmail = "flash.sales@orvane.test";
inline constexpr const char *kFlashSaleStaffUserName = "flash_sales";
// Staff of PP01 who looks after the store settings and nothing else: opens them and saves them.
inline constexpr const char *kSettingsStaffPassword = "Demo#2026";
inline constexpr const char *kSettingsStaffId = "66a0000000000000000000a5";
inline constexpr const char *kSettingsStaffEmail = "settings.staff@orvane.test";
inline constexpr const char *kSettingsStaffUserName = "settings_staff";
// A second "Cashier" of PP01, whose shift is open on the Back Counter.
inline constexpr const char *kCashierId = "66a000000000000000000006";
inline constexpr const char *kCashierEmail = "cashier@orvane.test";
inline constexpr const char *kCashierUserName = "cashier";
// The bookkeeper of BB01: "Accountant", who reads its figures (analytics and reports) and nothing else.
inline constexpr const char *kAccountantPassword = "Demo#2026";
inline constexpr const char *kAccountantId = "66a000000000000000000007";
inline constexpr const char *kAccountantEmail = "accountant@orvane.test";
inline constexpr const char *kAccountantUserName = "accountant";

inline constexpr const char *kStorePhnomPenhId = "66a000000000000000000101";  // "Phnom Penh Central" PP01
inline constexpr const char *kStoreSiemReapId = "66a000000000000000000102";   // "Siem Reap Market" SR01
inline constexpr const char *kStoreBattambangId = "66a000000000000000000103"; // "Battambang Corner" BB01
inline constexpr const char *kStoreKepId = "66a000000000000000000104";        // "Kep Seaside" KP01
inline constexpr const char *kStoreKampotId = "66a000000000000000000105";     // "Kampot Riverside" KC01

} // namespace standin::seed
