/*
 * Declares the ApiClient-backed implementation of the staff account repository. The public
 * overrides mirror the interface, and two private helpers hold the request flow shared by the role
 * writes and the permission writes. The only state is the shared client, so calls leave nothing
 * behind in the object for later calls to depend on.
 */
#pragma once

#include "feature/store_users/domain/store_users_repository.h"

#include <memory>

// A forward declaration is enough, since a shared_ptr member can be held and destroyed without the
// complete type; the source file includes the client's header.
class ApiClient;

namespace store_users {

class StoreUsersRepositoryImpl final : public StoreUsersRepository {
public:
    explicit StoreUsersRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

    QCoro::Task<QList<StoreUser>> getStoreUsers(int limit, int page, std::optional<QString> search,
                                                std::optional<QString> status) override;
    QCoro::Task<StoreUser> createStoreUser(NewUser user) override;
    QCoro::Task<StoreUserDetail> getStoreUserDetail(QString userId) override;
    QCoro::Task<StoreUser> updateStoreUser(QString userId, std::optional<QString> avatarUrl,
                                           std::optional<QString> firstName, std::optional<QString> lastName,
                                           std::optional<QString> phone) override;
    QCoro::Task<> deleteStoreUser(QString userId) override;
    QCoro::Task<> resetStoreUserPassword(QString userId, QString newPassword, bool mustChangePassword) override;
    QCoro::Task<StoreUserDetail> changeStoreUserStatus(QString userId, QString status,
                                                       std::optional<QString> reason) override;
    QCoro::Task<StoreUserDetail> assignStoreUserPermissions(QStringList permissionIds, QString userId) override;
    QCoro::Task<QList<StoreUserRole>> getStoreUserRoles(QString userId) override;
    QCoro::Task<QList<StoreUserRole>> grantStoreUserRoles(QStringList roleIds, QString userId) override;
    QCoro::Task<QList<StoreUserRole>> revokeStoreUserRoles(QStringList roleIds, QString userId) override;
    QCoro::Task<QList<StoreUserRole>> revokeAllStoreUserRoles(QString userId) override;
    QCoro::Task<QList<StoreUserPermission>> getStoreUserDirectPermissions(QString userId) override;
    QCoro::Task<StoreUserDetail> grantStoreUserPermissions(QStringList permissionIds, QString userId) override;
    QCoro::Task<StoreUserDetail> revokeStoreUserPermissions(QStringList permissionIds, QString userId) override;
    QCoro::Task<RolePermissionCatalog> getRolePermissionCatalog() override;

private:
    // Posts the ids to a ready-made path and returns the roles from the answer; the caller builds
    // the path, including its "/grant" or "/revoke" ending.
    QCoro::Task<QList<StoreUserRole>> writeRoles(QString path, QStringList roleIds);
    // `put` selects PUT over POST. userId is passed beside the path because the account is read
    // again after the write.
    QCoro::Task<StoreUserDetail> writePermissions(bool put, QString path, QStringList permissionIds, QString userId);

    // Dereferenced without a check in every call, so it must not be null.
    std::shared_ptr<ApiClient> api_;
};

} // namespace store_users
