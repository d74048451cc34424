#pragma once

#include "feature/roles/presentation/role_detail_cubit.h"

#include <QWidget>

#include <memory>

class CollapsingHeader;
class QLabel;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class QPushButton;

namespace roles {

// One role: its details and its permissions grouped by resource; edit, replace the permissions
// and delete. It closes itself after a deletion and says so through `deleted`.
class RoleDetailPage final : public QWidget {
    Q_OBJECT
public:
    explicit RoleDetailPage(QString roleId, QWidget *parent = nullptr);
    RoleDetailPage(QString roleId, std::shared_ptr<RoleDetailCubit> cubit, QWidget *parent = nullptr);
    ~RoleDetailPage() override;

    RoleDetailCubit &cubit() const { return *cubit_; }
    CollapsingHeader *header() const { return header_; }

    static constexpr int kBarExpanded = 160, kBarCollapsed = 56;

    void openEditDialog();
    void openDeleteDialog();
    QCoro::Task<> openAssignSheet();

Q_SIGNALS:
    void deleted();

private:
    void render(const RoleDetailState &state);
    void react(const RoleDetailState &state);
    QWidget *infoCard(const Role &role);
    QWidget *permissionsCard(const RoleDetailData &data);

    QString roleId_;
    std::shared_ptr<RoleDetailCubit> cubit_;
    CollapsingHeader *header_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *avatar_ = nullptr;
    QLabel *code_ = nullptr;
    QWidget *menuGuard_ = nullptr;
    QToolButton *menu_ = nullptr;
    QLabel *busy_ = nullptr;
    QWidget *content_ = nullptr;
    QVBoxLayout *contentLayout_ = nullptr;
};

} // namespace roles
