#pragma once

#include "feature/store_users/presentation/store_user_detail_cubit.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>

class CollapsingHeader;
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
    // The collapsing header of the detail view (none before the member is known).
    CollapsingHeader *header() const { return header_; }

    static constexpr int kHeaderExpanded = 240, kHeaderCollapsed = 56;
    // How the narrow header's centred block looks at a header height.
    struct HeaderStep {
        int avatarRadius;
        int namePixels;
        int handlePixels;
        bool badges;
        friend bool operator==(const HeaderStep &, const HeaderStep &) = default;
    };
    static HeaderStep headerStepAt(int extent);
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
    void fitHeader(int extent);
    QWidget *contactCard(const StoreUser &user);
    QWidget *rolesCard(const StoreUserDetailData &data, const QStringList &updating, bool busy);
    QWidget *permissionsCard(const StoreUserDetailData &data, bool busy);
    QList<StoreRoleWithPermissions> shownRoles() const;
    void fillChips();
    void bulkChange(bool grant);
    // Grants only after the question a widening grant needs; `fromSelection` leaves the changed
    // roles out of the bulk selection.
    static QCoro::Task<> changeRoles(QPointer<StoreUserDetailPage> page, QStringList roleIds, bool grant, bool fromSelection);

    QString userId_;
    QList<StoreRoleWithPermissions> catalog_;
    std::shared_ptr<StoreUserDetailCubit> cubit_;
    QVBoxLayout *column_ = nullptr;
    QWidget *content_ = nullptr;
    CollapsingHeader *header_ = nullptr;
    // The narrow header's block, restyled as the header collapses.
    QWidget *headBlock_ = nullptr;
    QLabel *headAvatar_ = nullptr;
    QLabel *headName_ = nullptr;
    QLabel *headHandle_ = nullptr;
    QWidget *headBadges_ = nullptr;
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
