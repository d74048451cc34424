#pragma once

#include "feature/roles/presentation/roles_cubit.h"

#include <QWidget>

#include <memory>

class SearchListFrame;
class QLabel;

namespace roles {

// One role of the list: avatar, name with its status, code, chevron.
class RoleTile final : public QWidget {
    Q_OBJECT
public:
    RoleTile(Role role, std::function<void()> onTap, QWidget *parent = nullptr);
    const Role &role() const { return role_; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Role role_;
    std::function<void()> onTap_;
};

// The store's roles: search, status filter, paging, creation and the way into each role.
class RolesPage final : public QWidget {
    Q_OBJECT
public:
    explicit RolesPage(QWidget *parent = nullptr);
    RolesPage(std::shared_ptr<RolesCubit> cubit, QWidget *parent = nullptr);
    ~RolesPage() override;

    RolesCubit &cubit() const { return *cubit_; }
    SearchListFrame *frame() const { return frame_; }
    void openCreateSheet();
    void openRole(const QString &roleId);

private:
    void render(const RolesState &state);

    std::shared_ptr<RolesCubit> cubit_;
    SearchListFrame *frame_ = nullptr;
};

} // namespace roles
