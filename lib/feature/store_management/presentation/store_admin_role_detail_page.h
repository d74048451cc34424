#pragma once

#include "feature/store_management/presentation/store_admin_role_detail_cubit.h"
#include "shared/role_detail_frame.h"

#include <memory>

namespace store_management {

// One role of one store as the platform administrator sees it: its facts, its permissions by
// resource; edit, assign permissions from the catalogue and delete (not the provisioned
// administrator role). Closes itself after a deletion and says so through `deleted`.
class StoreAdminRoleDetailPage final : public RoleDetailFrame {
    Q_OBJECT
public:
    StoreAdminRoleDetailPage(AdminStore store, QString roleId, bool openPermissions, QWidget *parent = nullptr);
    StoreAdminRoleDetailPage(AdminStore store, QString roleId, bool openPermissions,
                             std::shared_ptr<StoreAdminRoleDetailCubit> cubit, QWidget *parent = nullptr);
    ~StoreAdminRoleDetailPage() override;

    StoreAdminRoleDetailCubit &cubit() const { return *cubit_; }
    bool permissionsOpenedAutomatically() const { return autoOpened_; }
    // What the assign sheet starts with in the current state.
    QStringList initialSelection() const;

    void openEditDialog() override;
    void openDeleteDialog() override;
    QCoro::Task<> openAssignSheet() override;

protected:
    void reload() override;

private:
    void render(const StoreAdminRoleDetailState &state);
    void react(const StoreAdminRoleDetailState &state);
    QWidget *infoCard(const AdminStoreRole &role);

    AdminStore store_;
    QString roleId_;
    bool openPermissions_;
    bool autoOpened_ = false;
    std::shared_ptr<StoreAdminRoleDetailCubit> cubit_;
};

} // namespace store_management
