/*
 * Builds the profile form and links it to the bloc in both directions. submit validates the names
 * and adds an UpdateProfileRequested; the outcome comes back as a state, which render turns into
 * the button's loading look and react into an error message. The chosen gender lives in
 * genderValue_, kept apart from the combo box and updated by its signal. With no bloc the page
 * still builds, but submit does nothing.
 */
#include "feature/auth/presentation/profile_setup_page.h"

#include "core/widgets/app_message.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/holder_scope.h"
#include "feature/auth/presentation/auth_bloc.h"
#include "feature/auth/presentation/profile_form.h"
#include "feature/auth/presentation/sign_in_road.h"
#include "feature/auth/presentation/widgets/auth_layout.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace auth {

namespace {

const QChar kCameraSymbol{0xE3B0};  // Material "camera_alt"
constexpr int kPhotoRadius = 50;

// The round picture placeholder; it has no action on this page.
QLabel *makePhotoPlaceholder(QWidget *parent) {
    auto *photo = new QLabel(parent);
    photo->setObjectName(QStringLiteral("photoPlaceholder"));
    photo->setFixedSize(2 * kPhotoRadius, 2 * kPhotoRadius);
    photo->setAlignment(Qt::AlignCenter);
    // A radius of half the side makes the square a circle: the side is 2 * 50 = 100 and the radius
    // 50.
    photo->setStyleSheet(QStringLiteral("QLabel { background-color: #E0E0E0; border-radius: %1px; }").arg(kPhotoRadius));
    const QIcon icon = materialGlyphIcon(kCameraSymbol, QColor(0x75, 0x75, 0x75), 32);
    if (!icon.isNull()) photo->setPixmap(icon.pixmap(32, 32));
    return photo;
}

CustomTextField *makeNameField(const QString &label, QWidget *parent) {
    CustomTextFieldOptions options;
    options.label = label;
    // The field keeps this check and uses it when submit calls validate, so both name fields share
    // the rule in profileNameError.
    options.validator = [](const QString &text) { return profileNameError(text); };
    return new CustomTextField(std::move(options), parent);
}

} // namespace

// genderValue_ starts as the value of the first option, "male", so a form sent without touching
// the combo box still carries a gender.
ProfileSetupPage::ProfileSetupPage(QWidget *parent)
    : QWidget(parent), bloc_(HolderScope::find<AuthBloc>(this)), genderValue_(profileGenderOptions().front().value) {
    setObjectName(QStringLiteral("ProfileSetupPage"));

    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(makePhotoPlaceholder(form), 0, Qt::AlignHCenter);
    firstName_ = makeNameField(QStringLiteral("First Name"), form);
    firstName_->setObjectName(QStringLiteral("firstName"));
    column->addWidget(firstName_);
    lastName_ = makeNameField(QStringLiteral("Last Name"), form);
    lastName_->setObjectName(QStringLiteral("lastName"));
    column->addWidget(lastName_);

    auto *genderBox = new QVBoxLayout;
    genderBox->setSpacing(6);
    genderBox->addWidget(new QLabel(QStringLiteral("Gender"), form));
    gender_ = new QComboBox(form);
    gender_->setObjectName(QStringLiteral("gender"));
    for (const auto &option : profileGenderOptions()) gender_->addItem(option.label, option.value);
    // Looks the row up by its stored value, not by its label: "male" is found at index 0, the row
    // that reads "Male".
    gender_->setCurrentIndex(gender_->findData(genderValue_));
    genderBox->addWidget(gender_);
    column->addLayout(genderBox);

    complete_ = new PrimaryElevatedButton(QStringLiteral("Complete Setup"), [this] { submit(); }, false, 0, form);
    complete_->setObjectName(QStringLiteral("complete"));
    complete_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addSpacing(8);
    column->addWidget(complete_);

    auto *pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    pageLayout->addWidget(new CustomAppBar(QStringLiteral("Complete Profile"), {}, nullptr, this));
    pageLayout->addWidget(new AuthResponsiveBody(form, this), 1);

    // Connected after the box is filled and set, so building the list does not run this handler.
    // An index of -1 means no selection; the last chosen value is then kept.
    connect(gender_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) genderValue_ = gender_->itemData(index).toString();
    });
    // render hears each change, while the react callback registered next runs only with this page
    // on top. The button therefore stays right even while another page covers this one.
    if (bloc_) bloc_->listen(this, [this](const AuthState &, const AuthState &) { render(); });
    followSignInRoad(this, bloc_, [this](const AuthState &state) { react(state); });
    render();
}

void ProfileSetupPage::submit() {
    if (!bloc_) return;
    // Both fields show their message, not only the first one that fails.
    const bool firstOk = firstName_->validate();
    const bool lastOk = lastName_->validate();
    if (!firstOk || !lastOk) return;
    // Sends the option's value, such as "male", and not the label the user reads.
    bloc_->add(UpdateProfileRequested{buildProfileRequest(firstName_->text(), lastName_->text(), genderValue_)});
}

void ProfileSetupPage::render() {
    // Worked out from the bloc's current state on each call, so the button leaves its loading look
    // as soon as the state is anything but AuthLoading. Without a bloc it is never loading.
    complete_->setLoading(bloc_ && std::holds_alternative<AuthLoading>(bloc_->state()));
}

// `authenticated` ends the road through followSignInRoad; `loading` only changes the button.
void ProfileSetupPage::react(const AuthState &state) {
    if (const auto *failure = std::get_if<AuthFailure>(&state)) AppMessage::error(this, failure->message);
}

} // namespace auth

#include "moc_profile_setup_page.cpp"
