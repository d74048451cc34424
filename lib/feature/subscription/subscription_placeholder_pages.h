#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so.

#include "shared/placeholder_page.h"

namespace subscription {

class AdminSubscriptionDashboardPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit AdminSubscriptionDashboardPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("AdminSubscriptionDashboardPage"), QStringLiteral("Store Subscriptions"), parent) {}
};

} // namespace subscription
