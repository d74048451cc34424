#pragma once

#include "seed/demo_data.h"

#include <QString>

// The stand-in's demo accounts, for tests that sign in.
namespace testing_support::demo {

struct Account {
    QString identifier;  // e-mail address; the user name and (where set) the phone work too
    QString password;
    QString userName;
    QString userId;
};

inline Account seller() {  // two stores: "Store Owner" on PP01, "Cashier" on SR01
    return {QString::fromUtf8(standin::seed::kSellerEmail), QString::fromUtf8(standin::seed::kSellerPassword),
            QString::fromUtf8(standin::seed::kSellerUserName), QString::fromUtf8(standin::seed::kSellerId)};
}
inline Account shop() {  // one store: "Manager" on BB01
    return {QString::fromUtf8(standin::seed::kShopEmail), QString::fromUtf8(standin::seed::kShopPassword),
            QString::fromUtf8(standin::seed::kShopUserName), QString::fromUtf8(standin::seed::kShopId)};
}
inline Account admin() {  // user type "admin", platform role, no store
    return {QString::fromUtf8(standin::seed::kAdminEmail), QString::fromUtf8(standin::seed::kAdminPassword),
            QString::fromUtf8(standin::seed::kAdminUserName), QString::fromUtf8(standin::seed::kAdminId)};
}
inline Account mfa() {  // second factor after the password; "Manager" on KP01
    return {QString::fromUtf8(standin::seed::kMfaEmail), QString::fromUtf8(standin::seed::kMfaPassword),
            QString::fromUtf8(standin::seed::kMfaUserName), QString::fromUtf8(standin::seed::kMfaId)};
}
inline Account pending() {  // e-mail not verified yet: sign-in answers verify_required
    return {QString::fromUtf8(standin::seed::kPendingEmail), QString::fromUtf8(standin::seed::kPendingPassword),
            QString::fromUtf8(standin::seed::kPendingUserName), QString::fromUtf8(standin::seed::kPendingId)};
}
inline Account cashier() {  // one store: "Cashier" on PP01, shift open on its Back Counter
    return {QString::fromUtf8(standin::seed::kCashierEmail), QString::fromUtf8(standin::seed::kCashierPassword),
            QString::fromUtf8(standin::seed::kCashierUserName), QString::fromUtf8(standin::seed::kCashierId)};
}
inline Account accountant() {  // one store: "Accountant" on BB01, analytics and reports only
    return {QString::fromUtf8(standin::seed::kAccountantEmail), QString::fromUtf8(standin::seed::kAccountantPassword),
            QString::fromUtf8(standin::seed::kAccountantUserName), QString::fromUtf8(standin::seed::kAccountantId)};
}

// Staff of BB01 with only "manage", only "cancel" or no action on "order" (view only).
inline Account orderManage() {
    return {QString::fromUtf8(standin::seed::kOrderManageEmail), QString::fromUtf8(standin::seed::kOrderStaffPassword),
            QString::fromUtf8(standin::seed::kOrderManageUserName), QString::fromUtf8(standin::seed::kOrderManageId)};
}
inline Account orderCancel() {
    return {QString::fromUtf8(standin::seed::kOrderCancelEmail), QString::fromUtf8(standin::seed::kOrderStaffPassword),
            QString::fromUtf8(standin::seed::kOrderCancelUserName), QString::fromUtf8(standin::seed::kOrderCancelId)};
}
inline Account orderView() {
    return {QString::fromUtf8(standin::seed::kOrderViewEmail), QString::fromUtf8(standin::seed::kOrderStaffPassword),
            QString::fromUtf8(standin::seed::kOrderViewUserName), QString::fromUtf8(standin::seed::kOrderViewId)};
}
// Staff of BB01 with only "promotion.view" and "flash_sale.manage".
inline Account flashSaleStaff() {
    return {QString::fromUtf8(standin::seed::kFlashSaleStaffEmail), QString::fromUtf8(standin::seed::kFlashSaleStaffPassword),
            QString::fromUtf8(standin::seed::kFlashSaleStaffUserName), QString::fromUtf8(standin::seed::kFlashSaleStaffId)};
}
// Staff of PP01 with only "settings.manage".
inline Account settingsStaff() {
    return {QString::fromUtf8(standin::seed::kSettingsStaffEmail), QString::fromUtf8(standin::seed::kSettingsStaffPassword),
            QString::fromUtf8(standin::seed::kSettingsStaffUserName), QString::fromUtf8(standin::seed::kSettingsStaffId)};
}

inline const char *kSellerPhone = standin::seed::kSellerPhone;
inline QString storePhnomPenhId() { return QString::fromUtf8(standin::seed::kStorePhnomPenhId); }   // PP01
inline QString storeSiemReapId() { return QString::fromUtf8(standin::seed::kStoreSiemReapId); }     // SR01
inline QString storeBattambangId() { return QString::fromUtf8(standin::seed::kStoreBattambangId); } // BB01
inline QString storeKepId() { return QString::fromUtf8(standin::seed::kStoreKepId); }               // KP01

} // namespace testing_support::demo
