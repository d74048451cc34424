#pragma once

#include "feature/store_users/presentation/store_user_detail_cubit.h"

#include <QSet>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace store_users {

// One staff member: contact, roles (one at a time or in bulk), direct permission overrides,
// and the profile, status, password and delete actions. It closes itself after a deletion and
// says so through `deleted`.
class StoreUserDetailPage final : public QWidget {
    Q_OBJECT
public:
    StoreUserDetailPage(QString userId, QList<StoreRoleWithPermissions> catalog, QWidget *parent = nullptr);
    StoreUserDetailPage(QString userId, QList<StoreRoleWithPermissions> catalog,
                        std::shared_ptr<StoreUserDetailCubit> cubit, QWidget *parent = nullptr);
    ~StoreUserDetailPage() override;

    StoreUserDetailCubit &cubit() const { return *cubit_; }
    // The role choices: the available roles, then the catalogue's roles not among them.
    QList<StoreRoleWithPermissions> roleChoices() const;

    void openEditDialog();
    void openStatusDialog();
    void openResetPasswordDialog();
    void openDeleteDialog();
    QCoro::Task<> openGrantSheet();

    // The roles card's bulk mode.
    void setBulkMode(bool on);
    bool bulkMode() const { return bulk_; }
    const QStringList &bulkSelection() const { return selection_; }
    void toggleBulkSelection(const QString &roleId);
    void selectAllShownRoles();
    void bulkGrant();
    void bulkRemove();

Q_SIGNALS:
    void deleted();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void react(const StoreUserDetailState &state);
    QWidget *header(const StoreUserDetailData &data, bool busy);
    QWidget *contactCard(const StoreUser &user);
    QWidget *rolesCard(const StoreUserDetailData &data, const QStringList &updating, bool busy);
    QWidget *permissionsCard(const StoreUserDetailData &data, bool busy);
    QList<StoreRoleWithPermissions> shownRoles() const;
    void fillChips();
    void bulkChange(bool grant);

    QString userId_;
    QList<StoreRoleWithPermissions> catalog_;
    std::shared_ptr<StoreUserDetailCubit> cubit_;
    QVBoxLayout *column_ = nullptr;
    QWidget *content_ = nullptr;
    QWidget *scrim_ = nullptr;
    QWidget *chipsHost_ = nullptr;
    QLabel *selectedCount_ = nullptr;
    QString search_;
    bool bulk_ = false;
    QStringList selection_;
    QSet<QString> collapsed_;
    int renderedWidthClass_ = -1;
};

} // namespace store_users
