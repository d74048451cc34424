/*
 * Builds the form for a new staff account, checks the input and passes it to a
 * CreateStoreUserCubit. show() places the form in a modal sheet and starts loadRoles() from the
 * event loop; until that load replaces them, the roles handed in fill the combo box. A click on
 * the button runs submit(), which goes through validate() and then calls the cubit. The cubit's
 * states come back through the listener to react(), which locks the button, closes the sheet on
 * success or shows the error. errors_ ties the inputs made by field() to their error labels, and
 * validate() depends on that map.
 */
#include "feature/store_users/presentation/create_user_sheet.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/modal_sheet.h"
#include "shared/role_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace store_users {

using role_widgets::css;
using role_widgets::roleColors;

namespace {
constexpr const char *kCreateSheetLog = "[CreateUserSheet]";

QLabel *sectionLabel(const QString &key, QWidget *parent) {
    auto *label = new QLabel(i18n(key).toUpper(), parent);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 11px; font-weight: 800; letter-spacing: 1.2px; }")
                             .arg(css(roleColors().primary)));
    return label;
}
} // namespace

// The layout is picked from the width of the top-level window, because the calling widget may be a
// narrow part of a wide screen. context is used without a check, so it must not be null. The
// choice is made once: the form gets it as a constructor argument and does not rearrange itself
// when the window is resized later.
void CreateUserSheet::show(QWidget *context, QList<StoreRoleWithPermissions> roles, std::function<void()> onCreated) {
    const int width = context->window() ? context->window()->width() : context->width();
    const bool wide = windowClassFor(width) != WindowClass::mobile;
    auto *sheet = new CreateUserSheet(std::move(roles), std::move(onCreated), wide);
    if (wide) ModalSheet::show(context, sheet, {.kind = ModalSheet::Kind::dialog, .maxWidth = 620});
    else ModalSheet::show(context, sheet, {.showDragHandle = true, .scrollControlled = true});
    QPointer<CreateUserSheet> guard(sheet);
    // The zero timer puts the load off until control is back in the event loop. With the sheet as
    // its context, Qt drops the call if the sheet is destroyed first. The constructor loads
    // nothing, so a sheet built without show() keeps the list it was given until loadRoles() is
    // called.
    QTimer::singleShot(0, sheet, [guard] {
        if (guard) detached(guard->loadRoles(), kCreateSheetLog);
    });
}

// handedOver_ copies the list before roles_ moves it away. Members are initialised in the order
// the class declares them, so handedOver_ has to stay declared above roles_, or it would copy a
// list already moved from. It then keeps the list as given, while loadRoles() overwrites roles_.
CreateUserSheet::CreateUserSheet(QList<StoreRoleWithPermissions> roles, std::function<void()> onCreated, bool wide,
                                 QWidget *parent)
    : QWidget(parent), cubit_(std::make_shared<CreateStoreUserCubit>(sl.get<StoreUsersRepository>())),
      handedOver_(roles), roles_(std::move(roles)), onCreated_(std::move(onCreated)) {
    setObjectName(QStringLiteral("CreateUserSheet"));
    const auto &c = roleColors();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 16, 20, 16);
    auto *header = new QHBoxLayout;
    auto *badge = new QLabel(QStringLiteral("+"), this);
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("QLabel { border-radius: 12px; color: white; font-size: 20px;"
                                        " background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); }")
                             .arg(css(c.primary), css(c.tertiary)));
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(i18n(QStringLiteral("store_users.create.title")), this);
    title->setStyleSheet(QStringLiteral("QLabel { font-size: 19px; font-weight: 800; }"));
    titles->addWidget(title);
    titles->addWidget(new QLabel(i18n(QStringLiteral("store_users.create.subtitle")), this));
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeSheet"));
    close->setText(QStringLiteral("✕"));
    // Closes without a result, whereas react() passes true after a successful creation.
    connect(close, &QToolButton::clicked, this, [this] {
        if (auto *sheet = ModalSheet::of(this)) sheet->closeWith();
    });
    header->addWidget(badge);
    header->addLayout(titles, 1);
    header->addWidget(close, 0, Qt::AlignTop);
    outer->addLayout(header);

    auto *form = new QWidget(this);
    auto *grid = new QGridLayout(form);
    grid->setContentsMargins(0, 8, 0, 0);
    // A narrow form stacks its paired inputs, so email and username take both columns there. The
    // two name inputs share a row at either width.
    const int span = wide ? 1 : 2;
    int row = 0;
    grid->addWidget(sectionLabel(QStringLiteral("store_users.create.section_personal"), form), row++, 0, 1, 2);
    firstName_ = field(QStringLiteral("firstName"), QStringLiteral("store_users.fields.first_name"),
                       QStringLiteral("store_users.create.first_name_hint"), form);
    lastName_ = field(QStringLiteral("lastName"), QStringLiteral("store_users.fields.last_name"),
                      QStringLiteral("store_users.create.last_name_hint"), form);
    // field() returns the input, but the grid must take its parent, the box that also holds the
    // caption and the error label. Adding the bare input would pull it out of that box.
    grid->addWidget(firstName_->parentWidget(), row, 0);
    grid->addWidget(lastName_->parentWidget(), row++, 1);
    email_ = field(QStringLiteral("email"), QStringLiteral("store_users.fields.email"), QStringLiteral("store_users.create.email_hint"), form);
    phone_ = field(QStringLiteral("phone"), QStringLiteral("store_users.fields.phone_optional"),
                   QStringLiteral("store_users.create.phone_hint"), form);
    grid->addWidget(email_->parentWidget(), row, 0, 1, span);
    // row is 2 here. Wide: email and phone share row 2 and the next section title gets row 3.
    // Narrow: email has row 2, the first ++row puts phone in row 3 and the second leaves 4 for the
    // title. Without these steps two widgets would land in the same cell. Username and password
    // below follow the same pattern.
    if (wide) grid->addWidget(phone_->parentWidget(), row++, 1);
    else grid->addWidget(phone_->parentWidget(), ++row, 0, 1, 2), ++row;
    grid->addWidget(sectionLabel(QStringLiteral("store_users.create.section_account"), form), row++, 0, 1, 2);
    username_ = field(QStringLiteral("username"), QStringLiteral("store_users.fields.username"),
                      QStringLiteral("store_users.create.username_hint"), form);
    password_ = field(QStringLiteral("password"), QStringLiteral("store_users.fields.password"), QString(), form);
    // The hint is set here because field() translates its hint without arguments, and this text
    // needs a count. The 8 must stay equal to the minimum that validate() applies to the password.
    password_->setPlaceholderText(i18n(QStringLiteral("store_users.create.password_hint"), {{QStringLiteral("count"), QStringLiteral("8")}}));
    password_->setEchoMode(QLineEdit::Password);
    auto *eye = password_->addAction(QIcon(), QLineEdit::TrailingPosition);
    eye->setObjectName(QStringLiteral("togglePassword"));
    eye->setText(QStringLiteral("👁"));
    connect(eye, &QAction::triggered, password_, [this] {
        password_->setEchoMode(password_->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
    });
    grid->addWidget(username_->parentWidget(), row, 0, 1, span);
    if (wide) grid->addWidget(password_->parentWidget(), row++, 1);
    else grid->addWidget(password_->parentWidget(), ++row, 0, 1, 2), ++row;
    grid->addWidget(sectionLabel(QStringLiteral("store_users.create.section_access"), form), row++, 0, 1, 2);
    role_ = new QComboBox(form);
    role_->setObjectName(QStringLiteral("roleField"));
    // The text never changes, so validate() only shows or hides this label. It is not in errors_,
    // which holds just the labels made by field().
    roleError_ = new QLabel(i18n(QStringLiteral("store_users.create.select_role")), form);
    roleError_->setObjectName(QStringLiteral("roleError"));
    roleError_->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 11px; }").arg(css(c.error)));
    roleError_->hide();
    noRoles_ = new QLabel(QStringLiteral("ⓘ ") + i18n(QStringLiteral("store_users.create.no_roles")), form);
    noRoles_->setObjectName(QStringLiteral("noRoles"));
    noRoles_->setWordWrap(true);
    loadingRoles_ = new QLabel(QStringLiteral("Loading roles..."), form);
    loadingRoles_->setObjectName(QStringLiteral("loadingRoles"));
    loadingRoles_->hide();
    grid->addWidget(role_, row++, 0, 1, 2);
    grid->addWidget(noRoles_, row++, 0, 1, 2);
    grid->addWidget(roleError_, row++, 0, 1, 2);
    grid->addWidget(loadingRoles_, row++, 0, 1, 2);
    mustChange_ = new QCheckBox(i18n(QStringLiteral("store_users.create.must_change_title")) + QStringLiteral("\n") +
                                    i18n(QStringLiteral("store_users.create.must_change_subtitle")),
                                form);
    mustChange_->setObjectName(QStringLiteral("mustChange"));
    // Starts checked, so submit() sends true unless the box is cleared.
    mustChange_->setChecked(true);
    grid->addWidget(mustChange_, row++, 0, 1, 2);
    submit_ = role_widgets::filledButton(QStringLiteral("+ ") + i18n(QStringLiteral("store_users.create.submit")), QStringLiteral("submit"),
                                  c.primary, c.onPrimary, form);
    connect(submit_, &QPushButton::clicked, this, [this] { submit(); });
    grid->addWidget(submit_, row++, 0, 1, 2);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Only the form scrolls. The header with the close button sits in the outer layout and stays
    // in view.
    scroll->setWidget(form);
    scroll->setMinimumHeight(420);
    outer->addWidget(scroll, 1);
    // roles_ is already set, so the combo box offers the handed-over roles before any load has
    // run.
    fillRoles();
    // Hooked up last, when submit_ and the other widgets exist. react() needs only the new state,
    // so the previous one is ignored.
    cubit_->listen(this, [this](const auto &, const auto &now) { react(now); });
}

// The sheet made the cubit, so it also closes it. cubit() hands out a plain reference, which
// callers should not count on once the sheet is gone.
CreateUserSheet::~CreateUserSheet() { cubit_->close(); }

// Builds a box with a caption, an input and a hidden error label, and returns only the input;
// callers reach the box through parentWidget(). The input gets the given object name and the label
// the same name plus "Error", so "email" is paired with "emailError". An empty hint leaves the
// placeholder unset.
QLineEdit *CreateUserSheet::field(const QString &name, const QString &labelKey, const QString &hint, QWidget *host) {
    auto *box = new QWidget(host);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(new QLabel(i18n(labelKey), box));
    auto *edit = new QLineEdit(box);
    edit->setObjectName(name);
    if (!hint.isEmpty()) edit->setPlaceholderText(i18n(hint));
    column->addWidget(edit);
    auto *error = new QLabel(box);
    error->setObjectName(name + QStringLiteral("Error"));
    error->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 11px; }").arg(css(roleColors().error)));
    error->hide();
    column->addWidget(error);
    errors_.insert(edit, error);
    // Enter moves the focus on and does not send the form.
    connect(edit, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    return edit;
}

// Rebuilds the combo box from roles_ and keeps the user's choice by role id, since its position
// may differ in the new list. On the first call the box is empty, so there is no choice to keep.
void CreateUserSheet::fillRoles() {
    const QString chosen = role_->currentData().toString();
    role_->clear();
    // The prompt carries an empty id. That is how validate() and submit() recognise that no role
    // has been picked.
    role_->addItem(i18n(QStringLiteral("store_users.create.select_role")), QString());
    for (const auto &role : roles_) {
        QString text = role.name;
        if (role.description && !role.description->trimmed().isEmpty()) text += QStringLiteral(" — ") + role.description->trimmed();
        role_->addItem(text, role.id);
    }
    // findData() gives -1 when the chosen role is no longer listed, and max() turns that into 0,
    // the prompt. A role that moved from index 2 to index 3 stays selected.
    role_->setCurrentIndex(std::max(0, role_->findData(chosen)));
    role_->setVisible(!roles_.isEmpty());
    noRoles_->setVisible(roles_.isEmpty());
}

QCoro::Task<> CreateUserSheet::loadRoles() {
    QPointer<CreateUserSheet> self(this);
    loadingRoles_->show();
    QList<StoreRoleWithPermissions> merged;
    try {
        auto gathering = loadAllRolesForDropdown(sl.get<roles::RolesRepository>());
        const auto gathered = co_await std::move(gathering);
        // The merge starts from handedOver_ and not from roles_, so a repeated load does not build
        // on the result of an earlier one.
        merged = mergeRoles(gathered, handedOver_, true);
    } catch (const std::exception &) {
        // A failed load is not shown to the user: the form goes on with the roles it was opened
        // with.
        merged = handedOver_;
    }
    if (!self) co_return;
    roles_ = merged;
    loadingRoles_->hide();
    fillRoles();
}

// Runs every check and sets or clears every error label, then returns whether all passed. The
// phone is optional and is not checked.
bool CreateUserSheet::validate() {
    static const QRegularExpression email(QStringLiteral("^[^@]+@[^@]+\\.[^@]+"));
    auto rule = [this](QLineEdit *edit, const QString &message) {
        QLabel *error = errors_.value(edit);
        error->setText(message);
        error->setVisible(!message.isEmpty());
        return message.isEmpty();
    };
    auto required = [](const QString &text) { return text.isEmpty() ? i18n(QStringLiteral("common.required")) : QString(); };
    auto minChars = [](const QString &text, int count) {
        return text.size() < count ? i18n(QStringLiteral("store_users.create.min_chars"), {{QStringLiteral("count"), QString::number(count)}})
                                   : QString();
    };
    bool ok = rule(firstName_, required(firstName_->text().trimmed()));
    // rule() stands to the left of && on purpose. With ok first, one failed field would skip the
    // later calls, and their labels would keep outdated messages.
    ok = rule(lastName_, required(lastName_->text().trimmed())) && ok;
    const QString mail = email_->text().trimmed();
    QString mailError = required(mail);
    if (mailError.isEmpty() && !email.match(mail).hasMatch()) mailError = i18n(QStringLiteral("store_users.create.invalid_email"));
    ok = rule(email_, mailError) && ok;
    const QString user = username_->text().trimmed();
    QString userError = required(user);
    // The length is checked only when there is text, so an empty name reads as required and not as
    // too short. "ab" has 2 characters, below 3, and is refused.
    if (userError.isEmpty()) userError = minChars(user, 3);
    ok = rule(username_, userError) && ok;
    // The password is not trimmed, here or in submit(), so spaces count towards the 8 characters
    // and are sent as typed.
    QString passwordError = required(password_->text());
    if (passwordError.isEmpty()) passwordError = minChars(password_->text(), 8);
    ok = rule(password_, passwordError) && ok;
    // With no roles at all the combo box is hidden and an inline error would make no sense, so
    // this check passes and submit() stops the attempt instead.
    const bool roleMissing = !roles_.isEmpty() && role_->currentData().toString().isEmpty();
    roleError_->setVisible(roleMissing);
    return ok && !roleMissing;
}

void CreateUserSheet::submit() {
    // submit() is public and can be called without the button, so disabling the button in react()
    // is not enough to prevent a second request while one is running.
    if (std::holds_alternative<CreateStoreUserLoading>(cubit_->state())) return;
    if (!validate()) return;
    const QString roleId = role_->currentData().toString();
    // Reached only when roles_ is empty, since validate() has already refused an unpicked role
    // from a filled list.
    if (roleId.isEmpty()) {
        AppMessage::warning(this, i18n(QStringLiteral("store_users.create.select_role")));
        return;
    }
    const QString phone = phone_->text().trimmed();
    // The values are matched by position, and several neighbours are plain strings, so a swapped
    // pair would still compile. Text is trimmed as in validate(), an empty phone becomes nullopt,
    // and the status is always "active".
    StoreUsersRepository::NewUser user{email_->text().trimmed(),
                                       firstName_->text().trimmed(),
                                       lastName_->text().trimmed(),
                                       mustChange_->isChecked(),
                                       password_->text(),
                                       phone.isEmpty() ? std::nullopt : std::optional(phone),
                                       roleId,
                                       QStringLiteral("active"),
                                       username_->text().trimmed()};
    detached(cubit_->create(std::move(user)), kCreateSheetLog);
}

void CreateUserSheet::react(const CreateStoreUserState &state) {
    const bool loading = std::holds_alternative<CreateStoreUserLoading>(state);
    // Every state other than loading unlocks the button, so the user can try again after an error
    // with the input still in place.
    submit_->setEnabled(!loading);
    submit_->setText(loading ? QStringLiteral("…") : QStringLiteral("+ ") + i18n(QStringLiteral("store_users.create.submit")));
    if (const auto *success = std::get_if<CreateStoreUserSuccess>(&state)) {
        // The window and the name are read before the callback and the close, so the message below
        // needs neither the state object nor the sheet's place in its window.
        QWidget *anchor = window();
        const QString name = success->user.fullName();
        if (onCreated_) onCreated_();
        if (auto *sheet = ModalSheet::of(this)) sheet->closeWith(true);
        AppMessage::success(anchor, i18n(QStringLiteral("store_users.create.added_success"), {{QStringLiteral("name"), name}}));
    } else if (const auto *error = std::get_if<CreateStoreUserError>(&state)) {
        AppMessage::error(this, error->message);
    }
}

} // namespace store_users

#include "moc_create_user_sheet.cpp"
