#pragma once

#include <QString>

#include <optional>

namespace app_update {

enum class UpdateDecision { none, optional, force };

struct UpdateCheckResult {
    UpdateDecision decision = UpdateDecision::none;
    QString installedVersion;
    std::optional<QString> latestVersion;
    std::optional<QString> releaseNotes;

    bool operator==(const UpdateCheckResult &) const = default;
};

} // namespace app_update
