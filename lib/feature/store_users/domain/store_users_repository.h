/*
 * Defines the boundary between the staff account screens and the server: callers see domain types
 * and awaitable tasks, not paths or JSON. Arguments are taken by value, which lets a coroutine
 * implementation keep its own copies in its frame; reference parameters could dangle once the call
 * is suspended.
 */
#pragma once

#include "feature/store_users/domain/store_user.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace store_users {

// Every server call on staff accounts, their roles and their direct permissions. Failures pass
// unchanged.
class StoreUsersRepository {
public:
    virtual ~StoreUsersRepository() = default;

    // Input for createStoreUser. It is separate from StoreUser because it carries a password and a
    // role id, which a read account does not hold.
    struct NewUser {
        QString email;
        QString firstName;
        QString lastName;
        bool mustChangePassword = true;
        QString password;
        // None and an empty string have the same effect in StoreUsersRepositoryImpl: no phone is
        // sent.
        std::optional<QString> phone;
        QString roleId;
        // Free text, not StoreUserStatus; CreateStoreUserCubit overwrites whatever the caller puts
        // here.
        QString status;
        QString username;
    };

    // limit comes before page, and both are int, so swapped arguments compile without complaint.
    virtual QCoro::Task<QList<StoreUser>> getStoreUsers(int limit, int page, std::optional<QString> search,
                                                        std::optional<QString> status) = 0;
    virtual QCoro::Task<StoreUser> createStoreUser(NewUser user) = 0;
    virtual QCoro::Task<StoreUserDetail> getStoreUserDetail(QString userId) = 0;
    // An absent value means the field is not sent, while an empty string is sent as the new value.
    // The four optionals share one type, so their order needs care.
    virtual QCoro::Task<StoreUser> updateStoreUser(QString userId, std::optional<QString> avatarUrl,
                                                   std::optional<QString> firstName, std::optional<QString> lastName,
                                                   std::optional<QString> phone) = 0;
    virtual QCoro::Task<> deleteStoreUser(QString userId) = 0;
    virtual QCoro::Task<> resetStoreUserPassword(QString userId, QString newPassword, bool mustChangePassword) = 0;
    virtual QCoro::Task<StoreUserDetail> changeStoreUserStatus(QString userId, QString status,
                                                               std::optional<QString> reason) = 0;
    // The id list comes before the user id here and in the grant and revoke calls, unlike the
    // methods that take userId first.
    virtual QCoro::Task<StoreUserDetail> assignStoreUserPermissions(QStringList permissionIds, QString userId) = 0;
    virtual QCoro::Task<QList<StoreUserRole>> getStoreUserRoles(QString userId) = 0;
    virtual QCoro::Task<QList<StoreUserRole>> grantStoreUserRoles(QStringList roleIds, QString userId) = 0;
    virtual QCoro::Task<QList<StoreUserRole>> revokeStoreUserRoles(QStringList roleIds, QString userId) = 0;
    virtual QCoro::Task<QList<StoreUserRole>> revokeAllStoreUserRoles(QString userId) = 0;
    virtual QCoro::Task<QList<StoreUserPermission>> getStoreUserDirectPermissions(QString userId) = 0;
    virtual QCoro::Task<StoreUserDetail> grantStoreUserPermissions(QStringList permissionIds, QString userId) = 0;
    virtual QCoro::Task<StoreUserDetail> revokeStoreUserPermissions(QStringList permissionIds, QString userId) = 0;
    // "users/meta": the caller's own roles.
    virtual QCoro::Task<RolePermissionCatalog> getRolePermissionCatalog() = 0;
};

} // namespace store_users
