#pragma once

#include "core/platform/url_launcher.h"

#include <QDesktopServices>

// Hands the address to the desktop's handler for its scheme; never a shell.
class DesktopUrlLauncher final : public UrlLauncher {
public:
    bool openUrl(const QUrl &url) override { return url.isValid() && QDesktopServices::openUrl(url); }
};
