#pragma once

// Stands where the compose page will be until it lands.

#include "shared/placeholder_page.h"

namespace platform_notification {

class ComposeSendPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit ComposeSendPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("ComposeSendPage"), QStringLiteral("Send notification"), parent) {}

Q_SIGNALS:
    void sent();
};

} // namespace platform_notification
