/*
 * Collects the details of a new account and sends them to the bloc. submit gathers the four texts
 * into a RegisterForm, shows its errors and adds a RegisterRequested only when there are none. The
 * answer comes back as a state: render turns it into the loading look, and react opens the code
 * page or shows the failure. The constructor must create the fields, the eye and the buttons
 * before it calls setPasswordObscured and render, which use those pointers directly. With no bloc
 * the page still builds, but submit does nothing.
 */
#include "feature/auth/presentation/register_page.h"

#include "core/routing/navigator.h"
#include "core/widgets/app_message.h"
#include "core/widgets/holder_scope.h"
#include "feature/auth/presentation/auth_bloc.h"
#include "feature/auth/presentation/otp_verification_pages.h"
#include "feature/auth/presentation/register_form.h"
#include "feature/auth/presentation/sign_in_road.h"
#include "feature/auth/presentation/widgets/auth_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace auth {

namespace {

// Writes the colour as #AARRGGBB, so its alpha survives in the style sheet: half-transparent black
// becomes "#80000000".
QString cssColor(const QColor &color) { return color.name(QColor::HexArgb); }

// Label, field and the error line under it.
void addField(QVBoxLayout *column, const QString &label, QLineEdit *field, AuthFieldError *error) {
    // The label's parent is the widget that owns the column, so the column must already be
    // installed on a widget when this is called.
    column->addWidget(new AuthFieldLabel(label, column->parentWidget()));
    column->addSpacing(6);
    column->addWidget(field);
    column->addWidget(error);
    column->addSpacing(14);
}

// Does nothing when the page has no navigator around it.
void closePage(QWidget *page) {
    if (auto *navigator = Navigator::of(page)) navigator->pop();
}

} // namespace

RegisterPage::RegisterPage(QWidget *parent) : QWidget(parent), bloc_(HolderScope::find<AuthBloc>(this)) {
    setObjectName(QStringLiteral("RegisterPage"));
    const AppColorScheme &c = authColorScheme(this);

    auto *background = new AuthRegisterBackground(this);
    auto *pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(background);
    auto *scroll = new QScrollArea(background);
    scroll->setFrameShape(QFrame::NoFrame);
    // Stretches the content to at least the viewport's height, which gives the stretches above and
    // below the panel room to centre it.
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto *backgroundLayout = new QVBoxLayout(background);
    backgroundLayout->setContentsMargins(0, 0, 0, 0);
    backgroundLayout->addWidget(scroll);

    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *back = new AuthBackButton(form);
    column->addWidget(back, 0, Qt::AlignLeft);
    column->addSpacing(20);

    auto *title = new QLabel(QStringLiteral("Create Account"), form);
    title->setObjectName(QStringLiteral("title"));
    title->setProperty("textRole", QStringLiteral("headlineSmall"));
    column->addWidget(title);
    column->addSpacing(6);
    auto *subtitle = new QLabel(QStringLiteral("Join Orvane Inventory as a partner"), form);
    subtitle->setProperty("textRole", QStringLiteral("bodyMedium"));
    column->addWidget(subtitle);
    column->addSpacing(28);

    auto makeField = [form](const char *name) {
        auto *field = new QLineEdit(form);
        field->setObjectName(QString::fromLatin1(name));
        return field;
    };
    storeName_ = makeField("storeName");
    applyAuthFieldDecoration(storeName_, QStringLiteral("Enter your store name"), auth_symbol::store);
    email_ = makeField("email");
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    applyAuthFieldDecoration(email_, QStringLiteral("Enter your email"), auth_symbol::email);
    phone_ = makeField("phone");
    phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    applyAuthFieldDecoration(phone_, QStringLiteral("Enter your phone number"), auth_symbol::phone);
    password_ = makeField("password");
    eye_ = new QToolButton;
    eye_->setObjectName(QStringLiteral("passwordEye"));
    eye_->setCursor(Qt::PointingHandCursor);
    eye_->setAutoRaise(true);
    eye_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    applyAuthFieldDecoration(password_, QStringLiteral("Create a password"), auth_symbol::lock, eye_);
    connect(eye_, &QToolButton::clicked, this, [this] { setPasswordObscured(!obscured_); });
    // obscured_ already starts as true, but the echo mode, icon and tooltip are set only by this
    // call. It needs both password_ and eye_ to exist.
    setPasswordObscured(true);

    storeNameError_ = new AuthFieldError(form);
    emailError_ = new AuthFieldError(form);
    auto *phoneError = new AuthFieldError(form);  // the phone is never checked; kept for the rhythm
    passwordError_ = new AuthFieldError(form);
    addField(column, QStringLiteral("Store Name"), storeName_, storeNameError_);
    addField(column, QStringLiteral("Email"), email_, emailError_);
    addField(column, QStringLiteral("Phone Number"), phone_, phoneError);
    addField(column, QStringLiteral("Password"), password_, passwordError_);

    // "Next" moves on through the fields; the password's "done" only ends the typing.
    connect(storeName_, &QLineEdit::returnPressed, email_, qOverload<>(&QWidget::setFocus));
    // qOverload<>() picks the setFocus without arguments; the bare name would be ambiguous, since
    // another overload takes a focus reason.
    connect(email_, &QLineEdit::returnPressed, phone_, qOverload<>(&QWidget::setFocus));
    connect(phone_, &QLineEdit::returnPressed, password_, qOverload<>(&QWidget::setFocus));

    column->addSpacing(10);
    create_ = new AuthPrimaryButton(QStringLiteral("CREATE ACCOUNT"), form);
    create_->setObjectName(QStringLiteral("createAccount"));
    connect(create_, &AuthPrimaryButton::clicked, this, &RegisterPage::submit);
    column->addWidget(create_);
    column->addSpacing(18);

    signIn_ = new QPushButton(form);
    signIn_->setObjectName(QStringLiteral("signInLine"));
    signIn_->setFlat(true);
    signIn_->setCursor(Qt::PointingHandCursor);
    signIn_->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    // The line needs two text styles, which a button's own text cannot have, so two labels are
    // laid out inside an empty button.
    auto *line = new QHBoxLayout(signIn_);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    auto *lead = new QLabel(QStringLiteral("Already have an account? "), signIn_);
    lead->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 14px; }").arg(cssColor(c.onSurfaceVariant)));
    auto *link = new QLabel(QStringLiteral("Sign In"), signIn_);
    link->setObjectName(QStringLiteral("signInLink"));
    link->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 14px; font-weight: 700; }").arg(cssColor(c.primary)));
    // Mouse events pass through the labels to the button beneath, so a click on the words counts
    // as a click on the whole line.
    for (QLabel *part : {lead, link}) part->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addStretch(1);
    line->addWidget(lead);
    line->addWidget(link);
    line->addStretch(1);
    // A push button works out its size from its own text and icon, not from labels laid out inside
    // it, so the height is given here.
    signIn_->setMinimumHeight(32);
    connect(signIn_, &QPushButton::clicked, this, [this] { closePage(this); });
    column->addWidget(signIn_);

    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 24, 0, 24);
    contentLayout->addStretch(1);
    contentLayout->addWidget(new AuthResponsivePanel(form, content));
    contentLayout->addStretch(1);
    // This call hands the content over to the scroll area and turns its background filling on, so
    // the line that turns filling off has to come later.
    scroll->setWidget(content);
    // The scroll area fills the widget it is given; the background beneath must show through
    // it. A translucent attribute instead leaves the area unpainted, so the page below shows.
    content->setAutoFillBackground(false);

    // render follows each state, even while the code page lies on top; react is held back until
    // this page is topmost again.
    if (bloc_) bloc_->listen(this, [this](const AuthState &, const AuthState &) { render(); });
    followSignInRoad(this, bloc_, [this](const AuthState &state) { react(state); });
    render();
}

// The one place that changes obscured_, so the flag, echo mode, icon and tooltip stay in
// agreement. The typed text is not touched. The icon colour is read again on each call.
void RegisterPage::setPasswordObscured(bool obscured) {
    obscured_ = obscured;
    password_->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    const AppColorScheme &c = authColorScheme(this);
    // An open eye while hidden (tap to show), a crossed-out eye while shown.
    eye_->setIcon(materialGlyphIcon(obscured ? auth_symbol::visibility : auth_symbol::visibilityOff, c.onSurfaceVariant, 20));
    eye_->setToolTip(obscured ? QStringLiteral("Show password") : QStringLiteral("Hide password"));
}

void RegisterPage::submit() {
    // A call while a request is running is dropped before the errors are touched, so one attempt
    // cannot send twice.
    if (!bloc_ || std::holds_alternative<AuthLoading>(bloc_->state())) return;
    // The values fill the struct by position: store name, e-mail, phone, password. All four are
    // strings, so a changed order in RegisterForm would still compile and mix them up.
    const RegisterForm form{storeName_->text(), email_->text(), phone_->text(), password_->text()};
    const auto errors = form.validate();
    // Also runs for fields that pass, with an empty text and false, so each attempt replaces the
    // outcome of the one before.
    const auto show = [](QLineEdit *field, AuthFieldError *label, const std::optional<QString> &error) {
        label->showError(error.value_or(QString()));
        setAuthFieldError(field, error.has_value());
    };
    show(storeName_, storeNameError_, errors.storeName);
    show(email_, emailError_, errors.email);
    show(password_, passwordError_, errors.password);
    // Tested only after all three fields are updated, so the user sees every problem at once.
    if (errors.any()) return;
    bloc_->add(RegisterRequested{form.request()});
}

// The loading look follows the bloc's current state.
void RegisterPage::render() {
    // While loading, both the create button and the sign-in line are disabled, so the line cannot
    // close the page during a request. Any other state enables them again.
    const bool loading = bloc_ && std::holds_alternative<AuthLoading>(bloc_->state());
    create_->setLoading(loading);
    create_->setEnabled(!loading);
    signIn_->setEnabled(!loading);
}

// Answers only two states: a required code and a failure. Success is dealt with in
// followSignInRoad before this is called, and loading belongs to render.
void RegisterPage::react(const AuthState &state) {
    if (const auto *otp = std::get_if<AuthOtpRequired>(&state)) {
        if (auto *navigator = Navigator::of(this))
            navigator->push(PageRoute{{QStringLiteral("/otp"), otp->identifier},
                                      [identifier = otp->identifier](QWidget *parent) {
                                          // The identifier is copied into the builder, because otp
                                          // points into a state that may be gone when the page is
                                          // built.
                                          return new OtpVerificationPage(identifier, false, parent);
                                      }});
    } else if (const auto *failure = std::get_if<AuthFailure>(&state)) {
        AppMessage::error(this, failure->message);
    }
}

} // namespace auth

#include "moc_register_page.cpp"
