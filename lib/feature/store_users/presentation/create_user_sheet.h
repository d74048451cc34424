#pragma once

#include "feature/store_users/presentation/create_store_user_cubit.h"

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace store_users {

// The staff account creation form: personal details, sign-in name and first password, the
// starting role and whether the password must change at the first sign-in.
class CreateUserSheet final : public QWidget {
    Q_OBJECT
public:
    // A dialog from tablet width on, a bottom sheet below it.
    static void show(QWidget *context, QList<StoreRoleWithPermissions> roles, std::function<void()> onCreated);

    CreateUserSheet(QList<StoreRoleWithPermissions> roles, std::function<void()> onCreated, bool wide,
                    QWidget *parent = nullptr);
    ~CreateUserSheet() override;

    CreateStoreUserCubit &cubit() const { return *cubit_; }
    const QList<StoreRoleWithPermissions> &roles() const { return roles_; }
    QCoro::Task<> loadRoles();
    void submit();

private:
    QLineEdit *field(const QString &name, const QString &labelKey, const QString &hint, QWidget *host);
    bool validate();
    void fillRoles();
    void react(const CreateStoreUserState &state);

    std::shared_ptr<CreateStoreUserCubit> cubit_;
    QList<StoreRoleWithPermissions> handedOver_;
    QList<StoreRoleWithPermissions> roles_;
    std::function<void()> onCreated_;
    QHash<QLineEdit *, QLabel *> errors_;
    QLineEdit *firstName_ = nullptr;
    QLineEdit *lastName_ = nullptr;
    QLineEdit *email_ = nullptr;
    QLineEdit *phone_ = nullptr;
    QLineEdit *username_ = nullptr;
    QLineEdit *password_ = nullptr;
    QComboBox *role_ = nullptr;
    QLabel *roleError_ = nullptr;
    QLabel *noRoles_ = nullptr;
    QLabel *loadingRoles_ = nullptr;
    QCheckBox *mustChange_ = nullptr;
    QPushButton *submit_ = nullptr;
};

} // namespace store_users
