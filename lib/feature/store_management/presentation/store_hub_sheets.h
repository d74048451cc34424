/*
 * Forms for the people and roles of one store: give a user access, edit an assignment, add a staff
 * account, add a role. Each form keeps its own copy of the store, shares its cubits with whoever
 * opened it, is opened through a static show and has a coroutine submit as its action. The getters
 * hand out raw pointers to the form's child controls, so a caller must not use them after the form
 * is gone.
 */
#pragma once

#include "core/state/request_generation.h"
#include "feature/store_management/presentation/store_hub_cubits.h"

#include <QHash>
#include <QWidget>

#include <memory>

// Forward declarations are enough while this header only holds and returns pointers; a source that
// calls into these controls needs the matching Qt header.
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace store_management {

// Gives another platform user access to the store: search, pick, level and an optional role.
class AssignUserSheet final : public QWidget {
    Q_OBJECT
public:
    // In milliseconds, the same pause as the store list's own search field.
    static constexpr int searchDelayMs = 350;
    // A static show with these parameters hides QWidget::show() for this type, so showing an
    // instance directly needs the qualified QWidget::show(). The same holds for the other forms
    // below.
    static AssignUserSheet *show(QWidget *context, const AdminStore &store, std::shared_ptr<StoreUsersCubit> users,
                                 std::shared_ptr<StoreAdminMetaCubit> meta);
    AssignUserSheet(AdminStore store, std::shared_ptr<StoreUsersCubit> users, std::shared_ptr<StoreAdminMetaCubit> meta,
                    QWidget *parent = nullptr);
    ~AssignUserSheet() override;

    QLineEdit *searchField() const { return search_; }
    QComboBox *levelChooser() const { return level_; }
    QComboBox *roleChooser() const { return role_; }
    QPushButton *assignButton() const { return assign_; }
    // Returns a reference to the member, not a copy: it follows later changes of the results and
    // dangles once the sheet is destroyed. Copy the list before keeping it across a co_await.
    const QList<AdminPlatformUser> &results() const { return results_; }
    // No value means that no user is picked; test for that before reading the id.
    std::optional<QString> selectedUserId() const { return selected_; }
    bool isSearching() const { return searching_; }
    void selectUser(const QString &userId);
    QCoro::Task<> submit();

private:
    // The text comes by value because a coroutine copies its value parameters into its frame,
    // while a reference could dangle after the first suspension.
    QCoro::Task<> runSearch(QString text);
    void renderResults();
    void renderButton();
    void renderRoles();

    AdminStore store_;
    // Shared ownership keeps both cubits alive as long as the sheet, even if the page that opened
    // it goes first.
    std::shared_ptr<StoreUsersCubit> users_;
    std::shared_ptr<StoreAdminMetaCubit> meta_;
    QLineEdit *search_ = nullptr;
    QTimer *timer_ = nullptr;
    QWidget *resultsHost_ = nullptr;
    QVBoxLayout *resultsLayout_ = nullptr;
    QLabel *spinner_ = nullptr;
    QComboBox *level_ = nullptr;
    QLabel *roleLabel_ = nullptr;
    QComboBox *role_ = nullptr;
    QPushButton *assign_ = nullptr;
    QList<AdminPlatformUser> results_;
    bool searching_ = false;
    std::optional<QString> selected_;
    // The ticket source that StoreManagementCubit also uses, there to drop an answer which a newer
    // request has overtaken.
    RequestGeneration searches_;
};

// Changes one assignment's level, status and role.
class EditAssignmentSheet final : public QWidget {
    Q_OBJECT
public:
    static EditAssignmentSheet *show(QWidget *context, const AdminStore &store, const AdminStoreUser &user,
                                     std::shared_ptr<StoreUsersCubit> users, std::shared_ptr<StoreAdminMetaCubit> meta);
    EditAssignmentSheet(AdminStore store, AdminStoreUser user, std::shared_ptr<StoreUsersCubit> users,
                        std::shared_ptr<StoreAdminMetaCubit> meta, QWidget *parent = nullptr);

    QComboBox *levelChooser() const { return level_; }
    QComboBox *statusChooser() const { return status_; }
    QComboBox *roleChooser() const { return role_; }
    QPushButton *saveButton() const { return save_; }
    QCoro::Task<> submit();

private:
    void renderRoles();

    AdminStore store_;
    // A copy taken at opening, so a reload of the list behind the sheet does not change it.
    AdminStoreUser user_;
    std::shared_ptr<StoreUsersCubit> users_;
    std::shared_ptr<StoreAdminMetaCubit> meta_;
    QComboBox *level_ = nullptr;
    QComboBox *status_ = nullptr;
    QLabel *roleLabel_ = nullptr;
    QComboBox *role_ = nullptr;
    QPushButton *save_ = nullptr;
    // No value and an empty id are different states, so check for a value before reading it.
    std::optional<QString> roleId_;
};

// A new staff account of the store, with its first role.
class AdminCreateStaffSheet final : public QWidget {
    Q_OBJECT
public:
    static AdminCreateStaffSheet *show(QWidget *context, const AdminStore &store,
                                       std::shared_ptr<StoreStaffListCubit> staff,
                                       std::shared_ptr<StoreAdminMetaCubit> meta);
    AdminCreateStaffSheet(AdminStore store, std::shared_ptr<StoreStaffListCubit> staff,
                          std::shared_ptr<StoreAdminMetaCubit> meta, QWidget *parent = nullptr);

    QLineEdit *field(const QString &name) const;
    QLabel *fieldError(const QString &name) const;
    QComboBox *roleChooser() const { return role_; }
    QLabel *noRolesNote() const { return noRoles_; }
    QToolButton *eyeButton() const { return eye_; }
    QPushButton *submitButton() const { return submit_; }
    // Checks every field; true when all pass.
    bool validate();
    QCoro::Task<> submit();

private:
    QLineEdit *addField(QVBoxLayout *column, const QString &name, const QString &labelKey, const QString &hintText);
    void renderRoles();
    void renderButton();

    AdminStore store_;
    std::shared_ptr<StoreStaffListCubit> staff_;
    std::shared_ptr<StoreAdminMetaCubit> meta_;
    // Fields and error labels sit in two hashes keyed by the field's name. A QHash keeps one value
    // per key, so names must be unique within the form.
    QHash<QString, QLineEdit *> fields_;
    QHash<QString, QLabel *> errors_;
    QToolButton *eye_ = nullptr;
    QComboBox *role_ = nullptr;
    QLabel *noRoles_ = nullptr;
    QPushButton *submit_ = nullptr;
};

// A new role of the store by its name alone.
class CreateRoleDialog final : public QWidget {
    Q_OBJECT
public:
    static CreateRoleDialog *show(QWidget *context, const AdminStore &store, std::shared_ptr<StoreRolesCubit> roles,
                                  std::shared_ptr<StoreAdminMetaCubit> meta);
    CreateRoleDialog(AdminStore store, std::shared_ptr<StoreRolesCubit> roles, std::shared_ptr<StoreAdminMetaCubit> meta,
                     QWidget *parent = nullptr);

    QLineEdit *nameField() const { return name_; }
    QPushButton *createButton() const { return create_; }
    QCoro::Task<> submit();

private:
    AdminStore store_;
    std::shared_ptr<StoreRolesCubit> roles_;
    std::shared_ptr<StoreAdminMetaCubit> meta_;
    QLineEdit *name_ = nullptr;
    QPushButton *create_ = nullptr;
};

} // namespace store_management
