#pragma once

#include <QString>

#include <optional>

namespace auth {

// One store that an account may sign in to.
struct StoreInfo {
    QString id;
    QString name;
    QString code;
    QString status = QStringLiteral("active");
    std::optional<QString> logo;

    // "Main (MB01)".
    QString toString() const;
    bool operator==(const StoreInfo &) const = default;
};

} // namespace auth
