#pragma once

#include "core/state/request_generation.h"
#include "feature/auth/domain/store_info.h"
#include "feature/auth/presentation/auth_state.h"
#include "feature/auth/presentation/store_selection_sheet.h"

#include <QComboBox>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class ModalSheet;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class QVariantAnimation;

namespace auth {

class AuthBloc;
class AuthFieldError;
class AuthPrimaryButton;

// The drop-down of branches: each entry shows the store name (elided) and its status chip;
// the entry's value is the store id.
class StoreBranchDropdown final : public QComboBox {
    Q_OBJECT
public:
    explicit StoreBranchDropdown(QWidget *parent = nullptr);
    void setStores(const QList<StoreInfo> &stores, const std::optional<QString> &selectedId);
    std::optional<QString> selectedId() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<StoreInfo> stores_;
};

// The first screen of anybody not signed in: identifier (with the store lookup after a 600 ms
// pause in typing), branch display, password, sign-in, forgot password and the language selector.
class LoginPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int lookupPauseMs = 600;

    explicit LoginPage(QWidget *parent = nullptr);
    ~LoginPage() override;

    // What the page shows, for tests.
    QLineEdit *identifierField() const { return identifier_; }
    QLineEdit *passwordField() const { return password_; }
    AuthPrimaryButton *loginButton() const { return login_; }
    QString identifierError() const;
    QString passwordError() const;
    // Branch display: the drop-down for two or more stores, the badge for exactly one.
    StoreBranchDropdown *branchDropdown() const { return dropdown_; }
    bool showsBranchDropdown() const;
    bool showsSingleStoreBadge() const;
    QString singleStoreName() const;
    std::optional<QString> selectedStoreId() const { return selectedStoreId_; }
    bool isLookupRunning() const { return lookupRunning_; }
    bool isNotRegistered() const { return notRegistered_; }
    StoreSelectionSheet *storeSelectionSheet() const { return sheetContent_; }
    // The slot at the foot of the page that holds the language selector.
    QWidget *languageSlot() const { return languageSlot_; }

    // The lookup pause is a timer the tests end by hand instead of waiting: true when a lookup
    // was waiting and has now been started.
    bool isLookupPending() const;
    bool finishLookupPauseForTesting();
    // Tests: the pause of pages opened from now on (600 ms otherwise); a long one never ends
    // by itself, so the test decides when the lookup starts.
    static void setLookupPauseForTesting(int milliseconds);

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildForm(QWidget *form);
    void retranslate();
    void onIdentifierChanged(const QString &text);
    QCoro::Task<> fetchUserStores(QString identifier);
    void renderBranch();
    void renderButton();
    bool validate();
    void onLogin();
    void react(const AuthState &state);
    void openStoreSelection(const AuthStoreSelectRequired &state);

    std::shared_ptr<AuthBloc> bloc_;

    QLabel *hello_ = nullptr;
    QLabel *prompt_ = nullptr;
    QWidget *logo_ = nullptr;
    QLabel *identifierLabel_ = nullptr;
    QLineEdit *identifier_ = nullptr;
    QWidget *lookupSpinner_ = nullptr;
    AuthFieldError *identifierError_ = nullptr;
    QWidget *branchArea_ = nullptr;
    QLabel *branchLabel_ = nullptr;
    StoreBranchDropdown *dropdown_ = nullptr;
    QWidget *badge_ = nullptr;
    QLabel *badgeName_ = nullptr;
    QLabel *passwordLabel_ = nullptr;
    QLineEdit *password_ = nullptr;
    QToolButton *eye_ = nullptr;
    AuthFieldError *passwordError_ = nullptr;
    QPushButton *forgot_ = nullptr;
    AuthPrimaryButton *login_ = nullptr;
    QWidget *languageSlot_ = nullptr;
    QVariantAnimation *logoAnimation_ = nullptr;

    QTimer *lookupTimer_ = nullptr;
    QString pendingLookup_;
    RequestGeneration lookups_;
    bool lookupRunning_ = false;
    QList<StoreInfo> stores_;
    std::optional<QString> selectedStoreId_;
    bool notRegistered_ = false;
    std::optional<QString> serverError_;
    bool serverErrorAboutPassword_ = false;  // the server's refusal goes under the password field
    QString serverErrorEnglish_;
    QString serverErrorKhmer_;
    bool passwordHidden_ = true;

    QPointer<ModalSheet> sheet_;
    QPointer<StoreSelectionSheet> sheetContent_;
};

} // namespace auth
