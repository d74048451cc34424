#pragma once

#include "feature/roles/presentation/role_detail_cubit.h"
#include "shared/role_detail_frame.h"

#include <memory>

namespace roles {

// One role: its details and its permissions grouped by resource; edit, replace the permissions
// and delete. It closes itself after a deletion and says so through `deleted`.
class RoleDetailPage final : public RoleDetailFrame {
    Q_OBJECT
public:
    explicit RoleDetailPage(QString roleId, QWidget *parent = nullptr);
    RoleDetailPage(QString roleId, std::shared_ptr<RoleDetailCubit> cubit, QWidget *parent = nullptr);
    ~RoleDetailPage() override;

    RoleDetailCubit &cubit() const { return *cubit_; }

    void openEditDialog() override;
    void openDeleteDialog() override;
    QCoro::Task<> openAssignSheet() override;

protected:
    void reload() override;

private:
    void render(const RoleDetailState &state);
    void react(const RoleDetailState &state);
    QWidget *infoCard(const Role &role);

    QString roleId_;
    std::shared_ptr<RoleDetailCubit> cubit_;
};

} // namespace roles
