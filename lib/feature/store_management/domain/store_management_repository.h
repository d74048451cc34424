/*
 * Sets the contract between the store administration screens and whatever carries out their
 * requests. Each operation returns a QCoro task that the caller awaits for the result or the
 * failure. Arguments are taken by value, so a suspended coroutine owns its copies and the caller's
 * variables may go away meanwhile.
 */
#pragma once

#include "feature/store_management/domain/store_admin_models.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace store_management {

// The platform administrators' store API under "super-admin/". Failures pass unchanged.
class StoreManagementRepository {
public:
    // Virtual because holders keep implementations through a pointer to this interface.
    virtual ~StoreManagementRepository() = default;

    // "search" only when not empty, "status" whenever given (an empty text too).
    virtual QCoro::Task<AdminStoreList> getStores(int page, int limit, std::optional<QString> search,
                                                  std::optional<QString> status) = 0;
    virtual QCoro::Task<> updateStoreStatus(QString storeId, StoreStatus status) = 0;

    // Takes no page, so `total` may be larger than the number of users returned.
    virtual QCoro::Task<AdminStoreUserList> getStoreUsers(QString storeId) = 0;
    // "role_id" only when given and not empty.
    virtual QCoro::Task<> assignUser(QString storeId, QString userId, QString accessLevel,
                                     std::optional<QString> roleId) = 0;
    // "role_id" whenever given, an empty text too (it clears the role).
    virtual QCoro::Task<> updateUserAssignment(QString assignmentId, QString accessLevel,
                                               std::optional<QString> roleId, QString status) = 0;
    // Takes the id of the assignment (AdminStoreUser::id), not the id of the user.
    virtual QCoro::Task<> removeUserStore(QString assignmentId) = 0;
    virtual QCoro::Task<AdminPlatformUserList> searchUsers(std::optional<QString> search) = 0;

    virtual QCoro::Task<StoreStaffUserList> getStoreStaffUsers(QString storeId) = 0;
    // Returns the account as the server recorded it, including its new id.
    virtual QCoro::Task<StoreStaffUser> createStoreStaffUser(QString storeId, QString email, QString firstName,
                                                             QString lastName, QString password,
                                                             std::optional<QString> phone, QString roleId,
                                                             QString username) = 0;
    virtual QCoro::Task<> changeStaffUserRole(QString storeId, QString userId, QString roleId) = 0;

    virtual QCoro::Task<AdminStoreRoleList> getStoreRoles(QString storeId) = 0;
    virtual QCoro::Task<AdminStoreRole> createStoreRole(QString storeId, QString name) = 0;
    virtual QCoro::Task<AdminStoreRole> getStoreRole(QString storeId, QString roleId) = 0;
    // An absent code or description is left out of the request, while an empty one is sent as an
    // empty text.
    virtual QCoro::Task<AdminStoreRole> updateStoreRole(QString storeId, QString roleId, std::optional<QString> code,
                                                        std::optional<QString> description, QString name,
                                                        QString status) = 0;
    virtual QCoro::Task<> deleteStoreRole(QString storeId, QString roleId) = 0;
    // An answer without a readable list gives an empty result instead of a failure.
    virtual QCoro::Task<QList<StorePermissionItem>> getStoreRolePermissions(QString storeId, QString roleId) = 0;
    // The ids in the caller's order.
    virtual QCoro::Task<> setRolePermissions(QString storeId, QString roleId, QStringList permissionIds) = 0;

    // Roles and permissions come together from one request for the store.
    virtual QCoro::Task<StoreAccessMeta> getStoreAccessMeta(QString storeId) = 0;
    virtual QCoro::Task<QList<StorePermissionItem>> getPermissionCatalog() = 0;
};

} // namespace store_management
