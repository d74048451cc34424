#pragma once

#include <QString>

// The installed application's own name and version.
class PackageInfo {
public:
    virtual ~PackageInfo() = default;
    virtual QString appName() const = 0;
    virtual QString version() const = 0;
    // Empty when the build carries none.
    virtual QString buildNumber() const = 0;
};
