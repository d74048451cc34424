#pragma once

#include "core/platform/platform_unavailable.h"

#include <QUrl>

// Opens addresses with the system's default handler.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // False when no handler took the address.
    virtual bool openUrl(const QUrl &url) = 0;
};

class UnavailableUrlLauncher final : public UrlLauncher {
public:
    bool openUrl(const QUrl &) override { throw PlatformUnavailable(QStringLiteral("platform_unavailable.opening_links")); }
};
