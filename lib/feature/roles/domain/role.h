#pragma once

#include "core/services/permission_catalog.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace roles {

enum class RoleStatus { active, inactive };

// "active" in any letter case is active; every other text is inactive.
RoleStatus roleStatusFromString(const QString &text);
QString roleStatusText(RoleStatus status);  // "active" / "inactive"

struct Role {
    QString id;
    QString name;
    QString code;
    std::optional<QString> description;
    RoleStatus status = RoleStatus::inactive;
    std::optional<QDateTime> createdAt;

    // The avatar letter: the name's first character upper-cased, "R" for an empty name.
    QString initial() const;
    bool operator==(const Role &) const = default;
};

// One page of roles; `total` is the server's count, or the page's size when it sent none.
struct RoleListResult {
    QList<Role> data;
    int limit = 0;
    int page = 1;
    int total = 0;
    bool operator==(const RoleListResult &) const = default;
};

} // namespace roles
