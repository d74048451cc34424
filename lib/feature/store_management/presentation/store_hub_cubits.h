#pragma once

// The four state holders of one store's administration hub: who has access, the store's own
// staff accounts, its roles, and the access metadata whose roles feed every role chooser.

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/store_management/domain/store_management_repository.h"
#include "feature/store_management/presentation/store_management_state.h"

#include <memory>
#include <optional>

namespace store_management {

struct StoreUserState {
    StoreManagementStatus status = StoreManagementStatus::initial;
    QList<AdminStoreUser> users;
    int total = 0;
    std::optional<QString> error;
    bool actionLoading = false;
    bool operator==(const StoreUserState &) const = default;
};

struct StoreStaffListState {
    StoreManagementStatus status = StoreManagementStatus::initial;
    QList<StoreStaffUser> users;
    int total = 0;
    std::optional<QString> error;
    bool actionLoading = false;
    bool operator==(const StoreStaffListState &) const = default;
};

struct StoreRolesState {
    StoreManagementStatus status = StoreManagementStatus::initial;
    QList<AdminStoreRole> roles;
    int total = 0;
    std::optional<QString> error;
    bool actionLoading = false;
    bool operator==(const StoreRolesState &) const = default;
};

// The users who may act for the store, each with an access level, a status and a role.
class StoreUsersCubit final : public Cubit<StoreUserState> {
public:
    explicit StoreUsersCubit(std::shared_ptr<StoreManagementRepository> repository)
        : Cubit(StoreUserState{}), repository_(std::move(repository)) {}

    QCoro::Task<> load(QString storeId);
    QCoro::Task<bool> removeUser(QString assignmentId);
    QCoro::Task<bool> assignUser(QString storeId, QString userId, QString accessLevel, std::optional<QString> roleId);
    QCoro::Task<bool> updateAssignment(QString storeId, QString assignmentId, QString accessLevel,
                                       std::optional<QString> roleId, QString status);
    // The first page of platform users; failures reach the caller.
    QCoro::Task<AdminPlatformUserList> searchUsers(std::optional<QString> search);

private:
    auto emitter() { return [this](StoreUserState next) { emit(std::move(next)); }; }
    std::shared_ptr<StoreManagementRepository> repository_;
    RequestGeneration generation_;
};

// The store's access metadata: none until a load ends, none again after a failed one.
class StoreAdminMetaCubit final : public Cubit<std::optional<StoreAccessMeta>> {
public:
    explicit StoreAdminMetaCubit(std::shared_ptr<StoreManagementRepository> repository)
        : Cubit(std::nullopt), repository_(std::move(repository)) {}

    QCoro::Task<std::optional<StoreAccessMeta>> load(QString storeId);
    // `load` for callers that do not wait for the answer.
    QCoro::Task<> reload(QString storeId);
    QList<AdminStoreRole> roles() const { return state() ? state()->roles : QList<AdminStoreRole>{}; }

private:
    std::shared_ptr<StoreManagementRepository> repository_;
    RequestGeneration generation_;
};

class StoreStaffListCubit final : public Cubit<StoreStaffListState> {
public:
    explicit StoreStaffListCubit(std::shared_ptr<StoreManagementRepository> repository)
        : Cubit(StoreStaffListState{}), repository_(std::move(repository)) {}

    QCoro::Task<> load(QString storeId);
    QCoro::Task<bool> createStaffUser(QString storeId, QString email, QString firstName, QString lastName,
                                      QString password, std::optional<QString> phone, QString roleId, QString username);
    QCoro::Task<bool> changeRole(QString storeId, QString userId, QString roleId);

private:
    auto emitter() { return [this](StoreStaffListState next) { emit(std::move(next)); }; }
    std::shared_ptr<StoreManagementRepository> repository_;
    RequestGeneration generation_;
};

class StoreRolesCubit final : public Cubit<StoreRolesState> {
public:
    explicit StoreRolesCubit(std::shared_ptr<StoreManagementRepository> repository)
        : Cubit(StoreRolesState{}), repository_(std::move(repository)) {}

    QCoro::Task<> load(QString storeId);
    QCoro::Task<bool> createRole(QString storeId, QString name);

private:
    auto emitter() { return [this](StoreRolesState next) { emit(std::move(next)); }; }
    std::shared_ptr<StoreManagementRepository> repository_;
    RequestGeneration generation_;
};

} // namespace store_management
