#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so.

#include "core/i18n/i18n.h"
#include "shared/placeholder_page.h"

namespace subscription {

class AdminSubscriptionDashboardPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit AdminSubscriptionDashboardPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("AdminSubscriptionDashboardPage"), QStringLiteral("Store Subscriptions"), parent) {}
};

// The seller's store-plan page.
class SubscriptionPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit SubscriptionPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("SubscriptionPage"), i18n(QStringLiteral("subscription.title")), parent) {}
};

} // namespace subscription
