#include "feature/auth/presentation/mfa_verification_page.h"

#include "core/widgets/app_message.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/holder_scope.h"
#include "feature/auth/presentation/auth_bloc.h"
#include "feature/auth/presentation/sign_in_road.h"
#include "feature/auth/presentation/widgets/auth_layout.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace auth {

MfaVerificationPage::MfaVerificationPage(QString tempToken, QWidget *parent)
    : QWidget(parent), tempToken_(std::move(tempToken)), bloc_(HolderScope::find<AuthBloc>(this)) {
    setObjectName(QStringLiteral("MfaVerificationPage"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new CustomAppBar(QStringLiteral("MFA Verification"), {}, nullptr, this));

    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("mfaForm"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    auto *intro = new QLabel(QStringLiteral("Enter the verification code from your authenticator app or SMS"), form);
    intro->setObjectName(QStringLiteral("mfaIntro"));
    intro->setWordWrap(true);
    intro->setAlignment(Qt::AlignCenter);
    intro->setProperty("textRole", QStringLiteral("bodyLarge"));
    column->addWidget(intro);

    CustomTextFieldOptions options;
    options.label = QStringLiteral("MFA Code");
    options.keyboardKind = TextInputKind::number;
    options.autofocus = true;
    // Checked as typed (no trimming): blanks count towards the six characters.
    options.validator = [](const QString &text) -> std::optional<QString> {
        if (text.size() < 6) return QStringLiteral("Enter a valid code");
        return std::nullopt;
    };
    code_ = new CustomTextField(options, form);
    code_->setObjectName(QStringLiteral("mfaCode"));
    code_->lineEdit()->setMaxLength(6);
    column->addWidget(code_);

    verify_ = new PrimaryElevatedButton(QStringLiteral("Verify"), [this] { onVerify(); }, false, 130, form);
    verify_->setObjectName(QStringLiteral("verifyButton"));
    verify_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(verify_);
    connect(code_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (verify_->isEnabled()) onVerify();
    });

    page->addWidget(new AuthResponsiveBody(form, this), 1);

    if (bloc_) {
        bloc_->listen(this, [this](const AuthState &, const AuthState &) { renderButton(); });
        followSignInRoad(this, bloc_, [this](const AuthState &state) {
            if (const auto *failure = std::get_if<AuthFailure>(&state)) AppMessage::error(this, failure->message);
        });
    }
    renderButton();
}

void MfaVerificationPage::renderButton() {
    verify_->setLoading(bloc_ && std::holds_alternative<AuthLoading>(bloc_->state()));
}

void MfaVerificationPage::onVerify() {
    if (!code_->validate() || !bloc_) return;
    if (std::holds_alternative<AuthLoading>(bloc_->state())) return;
    bloc_->add(VerifyMfaRequested{code_->text().trimmed(), tempToken_});
}

} // namespace auth

#include "moc_mfa_verification_page.cpp"
