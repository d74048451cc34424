#pragma once

// The Bakong accounts card of the store settings page, with its editor sheet and its password
// dialog. All texts are fixed English.

#include "feature/store/domain/entities/bakong_account.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class CustomTextField;
class ModalSheet;
class PrimaryElevatedButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace store {

class BakongAccountsCubit;
struct BakongAccountsState;

// The first 2 characters, four bullets and the last 3 of the trimmed id; six bullets when it has
// fewer than 7 characters.
QString maskAccountId(const QString &accountId);

// Lists the accounts with their check state, and adds, reveals, changes and deletes them; full
// ids, changes and deletions go through the password dialog first.
class BakongAccountsCard final : public QWidget {
    Q_OBJECT
public:
    enum class MenuAction { reverify, toggleId, edit, remove };

    explicit BakongAccountsCard(std::shared_ptr<BakongAccountsCubit> cubit, QWidget *parent = nullptr);

    bool isWide() const { return wide_; }
    // False for a user who may not change the store: no Add, Edit or Delete.
    void setCanChange(bool canChange);
    QPushButton *addButton() const { return add_; }
    QToolButton *refreshButton() const { return refresh_; }
    QProgressBar *busyBar() const { return busy_; }
    QWidget *rowsBox() const { return box_; }

    // The row's actions, as its buttons and menu entries run them.
    void runAction(const QString &accountId, MenuAction action);
    // True when a password check succeeded.
    QCoro::Task<bool> requirePasswordVerified();
    QCoro::Task<bool> confirmDelete(QString displayName);
    QCoro::Task<> openCreateSheet();
    QCoro::Task<> openEditSheet(StoreBakongAccountModel account);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void render(const BakongAccountsState &state);
    QWidget *buildRow(const BakongAccountsState &state, int index, bool busy, bool revealed);
    QCoro::Task<> toggleIds();
    QCoro::Task<> editAccount(QString accountId);
    QCoro::Task<> deleteAccount(QString accountId);
    bool wideNow() const;
    bool canChange_ = true;

    std::shared_ptr<BakongAccountsCubit> cubit_;
    QToolButton *refresh_ = nullptr;
    QPushButton *add_ = nullptr;
    QWidget *box_ = nullptr;
    QVBoxLayout *rows_ = nullptr;
    QLabel *error_ = nullptr;
    QProgressBar *busy_ = nullptr;
    QPointer<QWidget> watchedWindow_;
    bool wide_ = false;
};

// Creates an account, or changes the one it was given. Closes with true once saved.
class BakongAccountEditorSheet final : public QWidget {
    Q_OBJECT
public:
    BakongAccountEditorSheet(std::shared_ptr<BakongAccountsCubit> cubit, std::optional<StoreBakongAccountModel> account,
                             QWidget *parent = nullptr);

    bool isEdit() const { return account_.has_value(); }
    CustomTextField *accountIdField() const { return accountId_; }
    CustomTextField *emailField() const { return email_; }
    CustomTextField *fullNameField() const { return fullName_; }
    CustomTextField *phoneField() const { return phone_; }
    QComboBox *currencyBox() const { return currency_; }
    QCheckBox *defaultSwitch() const { return default_; }
    PrimaryElevatedButton *submitButton() const { return submit_; }

    QCoro::Task<> submit();

private:
    void setSubmitting(bool submitting);

    std::shared_ptr<BakongAccountsCubit> cubit_;
    std::optional<StoreBakongAccountModel> account_;
    CustomTextField *accountId_ = nullptr;
    CustomTextField *email_ = nullptr;
    CustomTextField *fullName_ = nullptr;
    CustomTextField *phone_ = nullptr;
    QComboBox *currency_ = nullptr;
    QCheckBox *default_ = nullptr;
    PrimaryElevatedButton *submit_ = nullptr;
    bool submitting_ = false;
};

// Asks for the password and hands it to `onVerify`; closes with true once it completes, and shows
// the failure's text under the field otherwise. The typed password lives only in the field.
class SensitiveOpsPasswordDialog final : public QWidget {
    Q_OBJECT
public:
    using Verify = std::function<QCoro::Task<>(QString password)>;

    explicit SensitiveOpsPasswordDialog(Verify onVerify, QWidget *parent = nullptr);

    CustomTextField *passwordField() const { return password_; }
    QToolButton *eyeButton() const { return eye_; }
    QLabel *errorLabel() const { return error_; }
    QPushButton *cancelButton() const { return cancel_; }
    PrimaryElevatedButton *verifyButton() const { return verify_; }

    QCoro::Task<> submit();

private:
    void setSubmitting(bool submitting);

    Verify onVerify_;
    CustomTextField *password_ = nullptr;
    QToolButton *eye_ = nullptr;
    QLabel *error_ = nullptr;
    QPushButton *cancel_ = nullptr;
    PrimaryElevatedButton *verify_ = nullptr;
    bool submitting_ = false;
    bool obscured_ = true;
};

} // namespace store
