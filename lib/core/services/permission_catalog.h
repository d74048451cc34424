#pragma once

#include <QList>
#include <QString>

#include <optional>

// One permission of the server's catalogue, as a role or a staff account is given it.
struct Permission {
    QString id;
    QString permission;
    QString module;
    QString resource;
    QString action;
    std::optional<QString> description;
    bool operator==(const Permission &) const = default;
};

// One group of the permission catalogue, as the server sent it.
struct PermissionGroup {
    QList<Permission> permissions;
    bool operator==(const PermissionGroup &) const = default;
};
