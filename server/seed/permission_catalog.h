#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace standin::seed {

struct PermissionEntry {
    const char *module;
    const char *resource;
    const char *action;
    const char *description;
};

// Every (resource, action) pair the application asks about, each in its module.
const std::vector<PermissionEntry> &permissionCatalog();
// "module.resource.action" of a catalogue entry.
QString permissionKey(const PermissionEntry &entry);
// Keys for "resource.action" pairs; throws on a pair that is not in the catalogue.
QStringList permissionKeys(const QStringList &resourceActions);

// The permission sets of the demo roles, as "resource.action" pairs.
QStringList storeOwnerGrants();
QStringList managerGrants();
QStringList accountantGrants();
QStringList cashierGrants();
// What the store settings page, and the shell's ways to it, need: "settings.manage" and "store.update".
QStringList settingsStaffGrants();
// "order.view" and, when given, one more order action.
QStringList orderStaffGrants(const char *orderAction);
QStringList platformAdminGrants();

} // namespace standin::seed
