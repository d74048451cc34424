#pragma once

#include "core/platform/url_launcher.h"

// Hands the address to the desktop's handler for its scheme; never a shell. A scheme no
// application is registered for (a messenger's app link without the app) answers false, so the
// caller can fall back to a web link.
class DesktopUrlLauncher final : public UrlLauncher {
public:
    bool openUrl(const QUrl &url) override;
    // Whether the desktop names a default application for the scheme; a web address also opens
    // with a browser on the path, a file or mail address always has one.
    static bool hasSchemeHandler(const QString &scheme);
};
