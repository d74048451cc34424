/*
 * Declares the repository that serves the store administration interface over HTTP. It holds
 * nothing but a shared ApiClient, so calls share no other state and can overlap as far as this
 * class is concerned. Callers are expected to work through the StoreManagementRepository
 * interface, where the rules for optional arguments are noted.
 */
#pragma once

#include "feature/store_management/domain/store_management_repository.h"

#include <memory>

// A forward declaration is enough because std::shared_ptr can hold an incomplete type; users of
// this header don't pull in the network code.
class ApiClient;

namespace store_management {

class StoreManagementRepositoryImpl final : public StoreManagementRepository {
public:
    // In the initialiser the inner `api` is the parameter, which hides the member, so the pointer
    // is moved from the argument into the member.
    explicit StoreManagementRepositoryImpl(std::shared_ptr<ApiClient> api) : api(std::move(api)) {}

    QCoro::Task<AdminStoreList> getStores(int page, int limit, std::optional<QString> search,
                                          std::optional<QString> status) override;
    QCoro::Task<> updateStoreStatus(QString storeId, StoreStatus status) override;

    QCoro::Task<AdminStoreUserList> getStoreUsers(QString storeId) override;
    QCoro::Task<> assignUser(QString storeId, QString userId, QString accessLevel,
                             std::optional<QString> roleId) override;
    QCoro::Task<> updateUserAssignment(QString assignmentId, QString accessLevel, std::optional<QString> roleId,
                                       QString status) override;
    QCoro::Task<> removeUserStore(QString assignmentId) override;
    QCoro::Task<AdminPlatformUserList> searchUsers(std::optional<QString> search) override;

    QCoro::Task<StoreStaffUserList> getStoreStaffUsers(QString storeId) override;
    QCoro::Task<StoreStaffUser> createStoreStaffUser(QString storeId, QString email, QString firstName,
                                                     QString lastName, QString password, std::optional<QString> phone,
                                                     QString roleId, QString username) override;
    QCoro::Task<> changeStaffUserRole(QString storeId, QString userId, QString roleId) override;

    QCoro::Task<AdminStoreRoleList> getStoreRoles(QString storeId) override;
    QCoro::Task<AdminStoreRole> createStoreRole(QString storeId, QString name) override;
    QCoro::Task<AdminStoreRole> getStoreRole(QString storeId, QString roleId) override;
    QCoro::Task<AdminStoreRole> updateStoreRole(QString storeId, QString roleId, std::optional<QString> code,
                                                std::optional<QString> description, QString name,
                                                QString status) override;
    QCoro::Task<> deleteStoreRole(QString storeId, QString roleId) override;
    QCoro::Task<QList<StorePermissionItem>> getStoreRolePermissions(QString storeId, QString roleId) override;
    QCoro::Task<> setRolePermissions(QString storeId, QString roleId, QStringList permissionIds) override;

    QCoro::Task<StoreAccessMeta> getStoreAccessMeta(QString storeId) override;
    QCoro::Task<QList<StorePermissionItem>> getPermissionCatalog() override;

    // Shared ownership keeps the client alive as long as this repository exists. Every method
    // dereferences it without a check, so it must not be null.
    std::shared_ptr<ApiClient> api;
};

} // namespace store_management
