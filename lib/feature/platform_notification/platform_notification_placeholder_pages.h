#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so.

#include "shared/placeholder_page.h"

namespace platform_notification {

class NotificationHubPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit NotificationHubPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("NotificationHubPage"), QStringLiteral("Platform Notifications"), parent) {}
};

} // namespace platform_notification
