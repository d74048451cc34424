#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>

// The one way permission lists are ordered and grouped by resource: the permission catalogue,
// the role detail, the staff detail and the store administration's role screens all use it.
namespace permission_grouping {

// Read-kind 0, create-kind 1, update-kind 2, delete-kind 3, anything else 4; the action is
// lower-cased but not trimmed, so " read" ranks 4.
int permissionOrder(const QString &action);

// A server object id: 24 hexadecimal digits once surrounding blanks are trimmed.
bool isAssignableId(const QString &id);

// The ids that may be sent as a whole set: each trimmed, only the assignable ones, in order.
QStringList assignableIds(const QStringList &ids);

QString sortKey(const QString &text);  // trimmed and lower-cased

// One resource's permissions. P has `resource`, `module`, `action` and `permission` texts.
template <class P>
struct ResourceGroup {
    QString resource;
    QStringList modules;
    QList<P> permissions;
    bool operator==(const ResourceGroup &) const = default;
};

template <class P>
ResourceGroup<P> closeGroup(QString resource, QList<P> run) {
    std::stable_sort(run.begin(), run.end(), [](const P &a, const P &b) {
        const int ra = permissionOrder(a.action), rb = permissionOrder(b.action);
        if (ra != rb) return ra < rb;
        if (const int c = sortKey(a.action).compare(sortKey(b.action)); c != 0) return c < 0;
        if (const int c = sortKey(a.module).compare(sortKey(b.module)); c != 0) return c < 0;
        return sortKey(a.permission) < sortKey(b.permission);
    });
    QStringList modules;
    QSet<QString> seen;
    for (const P &p : run) {
        const QString module = p.module.trimmed();
        if (module.isEmpty()) continue;
        const QString lower = module.toLower();
        if (seen.contains(lower)) continue;
        seen.insert(lower);
        modules << lower;
    }
    std::sort(modules.begin(), modules.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return {std::move(resource), std::move(modules), std::move(run)};
}

// Sorted by resource, module, action rank and key; one group per trimmed, lower-cased resource.
template <class P>
QList<ResourceGroup<P>> groupByResource(QList<P> permissions) {
    QList<ResourceGroup<P>> groups;
    if (permissions.isEmpty()) return groups;
    std::stable_sort(permissions.begin(), permissions.end(), [](const P &a, const P &b) {
        if (const int c = sortKey(a.resource).compare(sortKey(b.resource)); c != 0) return c < 0;
        if (const int c = sortKey(a.module).compare(sortKey(b.module)); c != 0) return c < 0;
        const int ra = permissionOrder(a.action), rb = permissionOrder(b.action);
        if (ra != rb) return ra < rb;
        return sortKey(a.permission) < sortKey(b.permission);
    });
    QString key = sortKey(permissions.first().resource);
    QList<P> run;
    for (P &p : permissions) {
        QString next = sortKey(p.resource);
        if (next != key) {
            groups.append(closeGroup(key, std::move(run)));
            run = {};
            key = std::move(next);
        }
        run.append(std::move(p));
    }
    groups.append(closeGroup(key, std::move(run)));
    return groups;
}

} // namespace permission_grouping
