#pragma once

#include "feature/store_management/presentation/store_admin_role_detail_cubit.h"

#include <QWidget>

#include <memory>

class CollapsingHeader;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace store_management {

// One role of one store as the platform administrator sees it: its facts, its permissions by
// resource; edit, assign permissions from the catalogue and delete (not the provisioned
// administrator role). Closes itself after a deletion and says so through `deleted`.
class StoreAdminRoleDetailPage final : public QWidget {
    Q_OBJECT
public:
    StoreAdminRoleDetailPage(AdminStore store, QString roleId, bool openPermissions, QWidget *parent = nullptr);
    StoreAdminRoleDetailPage(AdminStore store, QString roleId, bool openPermissions,
                             std::shared_ptr<StoreAdminRoleDetailCubit> cubit, QWidget *parent = nullptr);
    ~StoreAdminRoleDetailPage() override;

    static constexpr int kBarExpanded = 160, kBarCollapsed = 56;

    StoreAdminRoleDetailCubit &cubit() const { return *cubit_; }
    QToolButton *menuButton() const { return menu_; }
    bool permissionsOpenedAutomatically() const { return autoOpened_; }
    // What the assign sheet starts with in the current state.
    QStringList initialSelection() const;

    void openEditDialog();
    void openDeleteDialog();
    QCoro::Task<> openAssignSheet();

Q_SIGNALS:
    void deleted();

private:
    void render(const StoreAdminRoleDetailState &state);
    void react(const StoreAdminRoleDetailState &state);
    QWidget *infoCard(const AdminStoreRole &role);
    QWidget *permissionsCard(const StoreAdminRoleDetailData &data);

    AdminStore store_;
    QString roleId_;
    bool openPermissions_;
    bool autoOpened_ = false;
    std::shared_ptr<StoreAdminRoleDetailCubit> cubit_;
    CollapsingHeader *header_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *avatar_ = nullptr;
    QLabel *code_ = nullptr;
    QToolButton *menu_ = nullptr;
    QAction *deleteAction_ = nullptr;
    QAction *deleteSeparator_ = nullptr;
    QLabel *busy_ = nullptr;
    QWidget *content_ = nullptr;
    QVBoxLayout *contentLayout_ = nullptr;
};

} // namespace store_management
