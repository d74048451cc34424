#pragma once

#include "core/platform/platform_unavailable.h"

#include <QString>

#include <optional>

// Where the user's downloads and the application's own documents live on this computer.
class AppFolders {
public:
    virtual ~AppFolders() = default;
    // The user's downloads folder; none when the system has none.
    virtual std::optional<QString> downloadsFolder() const = 0;
    // The application documents folder; made when missing.
    virtual QString documentsFolder() const = 0;
};

class UnavailableAppFolders final : public AppFolders {
public:
    std::optional<QString> downloadsFolder() const override {
        throw PlatformUnavailable(QStringLiteral("platform_unavailable.folders"));
    }
    QString documentsFolder() const override { throw PlatformUnavailable(QStringLiteral("platform_unavailable.folders")); }
};
