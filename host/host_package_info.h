#pragma once

#include "core/platform/package_info.h"

#include <QCoreApplication>

// Name and version as the host set them on the application at start.
class HostPackageInfo final : public PackageInfo {
public:
    QString appName() const override { return QCoreApplication::applicationName(); }
    QString version() const override { return QCoreApplication::applicationVersion(); }
    QString buildNumber() const override { return {}; }
};
