#pragma once

#include "store/json_text.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace standin {

class Database;
class DocumentStore;

// Users, stores, roles and grants as the sign-in calls and the access checks see them. The
// documents live in the collections "users", "stores", "roles", "permissions" and "user_roles";
// passwords live apart from the user documents (table credentials), so a mounted "users"
// collection never shows them.
class Accounts {
public:
    Accounts(const Database &database, DocumentStore &documents) : db_(database), docs_(documents) {}

    // E-mail (any letter case), then user name (any letter case), then phone number.
    std::optional<Json> findUser(const QString &identifier) const;
    std::optional<Json> user(const QString &userId) const;

    void setPassword(const QString &userId, const QString &password);
    bool passwordMatches(const QString &userId, const QString &password) const;

    // The stores an account holds a role in, in the order the roles were granted.
    std::vector<Json> storesOf(const QString &userId) const;
    bool belongsTo(const QString &userId, const QString &storeId) const;

    // The caller's own roles for the bound store (platform roles, without a store, always count),
    // each with its permissions; and the union of those permissions.
    std::vector<Json> rolesOf(const QString &userId, const QString &storeId) const;
    // Active roles' permissions first (an inactive role grants nothing), then the direct
    // overrides granted to the user in that store.
    std::vector<Json> effectivePermissions(const QString &userId, const QString &storeId) const;
    // The overrides (collection "user_permissions"), each as a permission of the catalogue.
    std::vector<Json> directPermissions(const QString &userId, const QString &storeId) const;
    // A permission document as answers show it.
    static Json permissionView(const Json &permission);
    bool hasPermission(const QString &userId, const QString &storeId, const QString &resource,
                       const QString &action) const;

    Json createStore(const QString &name, const QString &ownerId, const QString &fixedId = {},
                     const QString &code = {});
    // `permissionKeys` are "module.resource.action" keys of documents in "permissions".
    Json createRole(const QString &storeId, const QString &name, const QString &code,
                    const QString &description, const QStringList &permissionKeys);
    void grantRole(const QString &userId, const QString &storeId, const QString &roleId);

    // The store's owner and its owner role, which staff can neither take away nor delete.
    QString ownerOf(const QString &storeId) const;
    QString ownerRoleOf(const QString &storeId) const;
    void setOwnerRole(const QString &storeId, const QString &roleId);

    // The user object of a sign-in answer, bound to `storeId` (empty: none).
    static Json publicUser(const Json &userDocument, const QString &storeId);
    static Json storeInfo(const Json &storeDocument);

private:
    Json roleView(const Json &role) const;
    QString uniqueStoreCode(const QString &name) const;

    const Database &db_;
    DocumentStore &docs_;
};

} // namespace standin
