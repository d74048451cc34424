#pragma once

#include "core/utils/json_value.h"

#include <QString>

#include <optional>

namespace app_config {

enum class AppConfigStatus { initial, loading, loaded, saving, error };

// "AppConfigStatus.loading", ...
QString toString(AppConfigStatus status);

struct AppConfigState {
    AppConfigStatus status = AppConfigStatus::initial;
    // The document last read, for `loadedAppType`; null stands for the empty one.
    JsonValue config;
    // The app type on screen: "customer" or "seller".
    QString appType = QStringLiteral("customer");
    std::optional<QString> error;
    // Whose document `config` is; empty until a read succeeded. A save writes only this app type.
    QString loadedAppType;

    // Whether a non-empty document is held.
    bool hasConfig() const;
    bool operator==(const AppConfigState &) const = default;
};

} // namespace app_config
