#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so. The
// plans dashboard and the store plan detail have landed; the shell reaches them through this
// header as before.

#include "core/i18n/i18n.h"
#include "feature/subscription/presentation/admin_subscription_dashboard_page.h"
#include "feature/subscription/presentation/admin_subscription_detail_page.h"
#include "shared/placeholder_page.h"

namespace subscription {

// The seller's store-plan page.
class SubscriptionPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit SubscriptionPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("SubscriptionPage"), i18n(QStringLiteral("subscription.title")), parent) {}
};

} // namespace subscription
