#pragma once

#include <QChar>

// The pictures of the home grids and the overview card: Material Icons code points (rounded
// names) and two marks of the "FA" font.
namespace seller::home_icon {

inline constexpr QChar inventory2{0xE1A1};
inline constexpr QChar pointOfSale{0xF17E};
inline constexpr QChar shoppingBag{0xF1CC};
inline constexpr QChar assessment{0xE85C};
inline constexpr QChar layers{0xE53B};
inline constexpr QChar store{0xE8D1};
inline constexpr QChar localOffer{0xE54E};
inline constexpr QChar warehouse{0xEBB8};
inline constexpr QChar desktopWindows{0xE30C};
inline constexpr QChar rateReview{0xE560};
inline constexpr QChar category{0xE574};
inline constexpr QChar brandingWatermark{0xE06B};
inline constexpr QChar straighten{0xE41C};
inline constexpr QChar adminPanelSettings{0xEF3D};
inline constexpr QChar manageAccounts{0xF02E};
inline constexpr QChar monetizationOn{0xE263};
inline constexpr QChar accountBalanceWallet{0xE850};
inline constexpr QChar viewCarousel{0xE8EB};
inline constexpr QChar tune{0xE429};
inline constexpr QChar storefront{0xEA12};
inline constexpr QChar localShipping{0xE558};
inline constexpr QChar storeMallDirectory{0xE563};
inline constexpr QChar workspacePremium{0xE7AF};
inline constexpr QChar casino{0xEB40};
inline constexpr QChar calendarViewWeek{0xEFE8};
inline constexpr QChar notificationsActive{0xE7F7};
inline constexpr QChar accountBalance{0xE84F};
inline constexpr QChar barChart{0xE26B};
inline constexpr QChar chevronRight{0xE5CC};
inline constexpr QChar infoOutline{0xE88F};

// "FA" (version 4.7 on this system): the lock, and the sign-out arrow, which that version keeps
// at U+F08B (later versions moved it to U+F2F5).
inline constexpr QChar faLock{0xF023};
inline constexpr QChar faSignOut{0xF08B};

} // namespace seller::home_icon
