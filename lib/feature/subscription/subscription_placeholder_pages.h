#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so. The
// plans dashboard has landed; the shell reaches it through this header as before.

#include "core/i18n/i18n.h"
#include "feature/subscription/presentation/admin_subscription_dashboard_page.h"
#include "feature/subscription/presentation/subscription_page.h"
#include "shared/placeholder_page.h"

namespace subscription {

// One store's subscription, opened from a row of the plans dashboard.
class AdminSubscriptionDetailPage final : public PlaceholderPage {
    Q_OBJECT
public:
    AdminSubscriptionDetailPage(QString storeId, QString storeName, QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("AdminSubscriptionDetailPage"), storeName, parent), storeId_(std::move(storeId)) {}

    const QString &storeId() const { return storeId_; }

private:
    QString storeId_;
};

} // namespace subscription
