#pragma once

// The scrolling content of the seller home screen (tablet and mobile layouts): the operations
// overview card, the store-management grid, the more-tools grid and, for platform
// administrators, the platform-management grid.

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class AuthService;
class QVariantAnimation;

namespace seller {

// What the home content needs from the shell that hosts it.
struct SellerHomeHooks {
    std::function<void()> openPos;
    std::function<int()> selectedPeriod;
    std::function<void(int)> setSelectedPeriod;
    QVariantAnimation *cardAnimation = nullptr;
    // Whose user decides on the platform-management grid; without one, nobody is signed in.
    std::shared_ptr<AuthService> session;
};

// `context` is the home screen widget: tiles push their pages on its navigator and the state
// holders are looked up in its scope.
QList<QWidget *> buildSellerHomeItems(QWidget *context, int mainColumns, int secondaryColumns,
                                      const SellerHomeHooks &hooks);

} // namespace seller
