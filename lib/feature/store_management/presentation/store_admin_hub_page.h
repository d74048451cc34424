#pragma once

#include "feature/store_management/presentation/store_hub_cubits.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class EasyRefreshController;
class EasyRefresher;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QTabBar;
class QToolButton;
class QVBoxLayout;

namespace store_management {

// The four holders of one store's hub, shared by its tabs and handed on to its sheets.
struct StoreHubHolders {
    std::shared_ptr<StoreUsersCubit> users;
    std::shared_ptr<StoreStaffListCubit> staff;
    std::shared_ptr<StoreRolesCubit> roles;
    std::shared_ptr<StoreAdminMetaCubit> meta;
};

// One card of the access tab: who, which level and which status; a remove button at its end.
class AccessUserCard final : public QFrame {
    Q_OBJECT
public:
    AccessUserCard(const AdminStoreUser &user, bool actionLoading, std::function<void()> onTap,
                   std::function<void()> onRemove, QWidget *parent = nullptr);
    QToolButton *removeButton() const { return remove_; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool actionLoading_;
    std::function<void()> onTap_;
    QToolButton *remove_ = nullptr;
};

// The frame the three tabs share: loading, error or a pull-to-refresh list, and a floating button.
class HubListTab : public QWidget {
    Q_OBJECT
public:
    HubListTab(AdminStore store, StoreHubHolders holders, QString fabText, QString fabName, QWidget *parent);
    ~HubListTab() override;

    EasyRefresher *refresher() const { return refresher_; }
    EasyRefreshController *refreshController() const { return controller_; }
    QPushButton *floatingButton() const { return fab_; }
    QWidget *rowsHost() const { return rows_; }
    // Runs the tab's load and ends the pull as the state holder reports it.
    QCoro::Task<> refresh();

protected:
    enum class Show { spinner, error, list };
    void showPanel(Show what, const std::optional<QString> &error = {});
    // Replaces the rows; an empty list shows `emptyIcon` and `emptyKey` instead.
    void setRows(const QList<QWidget *> &rows, const QString &emptyIcon, const QString &emptyKey);
    void resizeEvent(QResizeEvent *event) override;
    virtual QCoro::Task<> reload() = 0;
    virtual bool lastLoadFailed() const = 0;
    virtual QWidget *spinner() = 0;

    AdminStore store_;
    StoreHubHolders holders_;

private:
    QStackedLayout *stack_ = nullptr;
    QWidget *busyHost_ = nullptr;
    QWidget *errorHost_ = nullptr;
    EasyRefreshController *controller_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *rows_ = nullptr;
    QVBoxLayout *rowsLayout_ = nullptr;
    QPushButton *fab_ = nullptr;
};

class AccessTab final : public HubListTab {
    Q_OBJECT
public:
    AccessTab(AdminStore store, StoreHubHolders holders, QWidget *parent = nullptr);
    void openAssignSheet();
    void openEditSheet(const AdminStoreUser &user);
    void confirmRemoval(const AdminStoreUser &user);

protected:
    QCoro::Task<> reload() override;
    bool lastLoadFailed() const override;
    QWidget *spinner() override;

private:
    void render(const StoreUserState &state);
};

class StaffTab final : public HubListTab {
    Q_OBJECT
public:
    StaffTab(AdminStore store, StoreHubHolders holders, QWidget *parent = nullptr);
    void openCreateSheet();

protected:
    QCoro::Task<> reload() override;
    bool lastLoadFailed() const override;
    QWidget *spinner() override;

private:
    void render();
};

class RolesTab final : public HubListTab {
    Q_OBJECT
public:
    RolesTab(AdminStore store, StoreHubHolders holders, QWidget *parent = nullptr);
    void openCreateDialog();
    // Opens the role's page; when it goes, the roles and the metadata are read again.
    void openRole(const QString &roleId, bool openPermissions);

protected:
    QCoro::Task<> reload() override;
    bool lastLoadFailed() const override;
    QWidget *spinner() override;

private:
    void render(const StoreRolesState &state);
};

// The administration hub of one store: user access, staff and roles, each a tab.
class StoreAdminHubPage final : public QWidget {
    Q_OBJECT
public:
    explicit StoreAdminHubPage(AdminStore store, QWidget *parent = nullptr);
    StoreAdminHubPage(AdminStore store, std::shared_ptr<StoreManagementRepository> repository,
                      QWidget *parent = nullptr);
    ~StoreAdminHubPage() override;

    const AdminStore &store() const { return store_; }
    const StoreHubHolders &holders() const { return holders_; }
    QTabBar *tabBar() const { return tabBar_; }
    AccessTab *accessTab() const { return access_; }
    StaffTab *staffTab() const { return staff_; }
    RolesTab *rolesTab() const { return roles_; }

private:
    AdminStore store_;
    StoreHubHolders holders_;
    QTabBar *tabBar_ = nullptr;
    AccessTab *access_ = nullptr;
    StaffTab *staff_ = nullptr;
    RolesTab *roles_ = nullptr;
};

} // namespace store_management
