/*
 * Builds three sheets and a dialog: grant a platform user access to a store, edit such a grant,
 * create a staff account, create a role. Each is a widget whose static show() constructs it and
 * hands it to ModalSheet; its main button starts a detached submit() coroutine that calls a shared
 * cubit. The cubits hold the common state: listeners redraw buttons from actionLoading and role
 * choosers from the access metadata. A successful submit() closes the sheet with true, a failed
 * one leaves it open. Because a sheet can be destroyed during an await, each coroutine takes a
 * QPointer first and checks it before touching the widget again.
 */
#include "feature/store_management/presentation/store_hub_sheets.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"
#include "shared/role_widgets.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace store_management {

using role_widgets::css;
using role_widgets::filledButton;
using role_widgets::roleColors;
using role_widgets::textButton;

namespace store_hub_sheets {

// Passed along with each detached() call below, so the coroutines started from these sheets share
// one tag.
constexpr const char *kSheetLog = "[StoreHubSheets]";

// The strings are both the text and the data of the chooser, so they reach assignUser and
// updateAssignment exactly as spelled here. Their order is the order on screen. The static local
// is built once, on the first call, which makes returning a reference valid.
const QStringList &accessLevels() {
    static const QStringList levels{QStringLiteral("owner"), QStringLiteral("admin"),   QStringLiteral("manager"),
                                    QStringLiteral("staff"), QStringLiteral("pos"),     QStringLiteral("read_only")};
    return levels;
}

// As with the access levels, these strings go unchanged from the chooser into updateAssignment, so
// rewording one changes what is sent and not just what is shown.
const QStringList &assignmentStatuses() {
    static const QStringList statuses{QStringLiteral("active"), QStringLiteral("inactive"), QStringLiteral("suspended")};
    return statuses;
}

QLabel *title(const QString &key, QWidget *parent) {
    auto *label = new QLabel(i18n(key), parent);
    label->setObjectName(QStringLiteral("sheetTitle"));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("QLabel { font-size: 18px; font-weight: 700; }"));
    return label;
}

QLabel *fieldLabel(const QString &key, QWidget *parent) {
    auto *label = new QLabel(i18n(key), parent);
    label->setStyleSheet(QStringLiteral("QLabel { font-size: 12px; font-weight: 600; color: %1; }").arg(css(roleColors().onSurfaceVariant)));
    return label;
}

// Starts hidden so that an untouched form shows no gap or empty line; validate() sets the text and
// the visibility together.
QLabel *errorLabel(QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 12px; }").arg(css(roleColors().error)));
    label->setWordWrap(true);
    label->hide();
    return label;
}

// A chooser showing the values as they are; a value that is not among them is added first.
QComboBox *rawChooser(const QString &name, const QStringList &values, const QString &current, QWidget *parent) {
    auto *chooser = new QComboBox(parent);
    chooser->setObjectName(name);
    // Without this entry an unlisted value would silently turn into the first listed one on save.
    // An empty value gets no entry and falls through to index 0.
    if (!current.isEmpty() && !values.contains(current)) chooser->addItem(current, current);
    for (const auto &value : values) chooser->addItem(value, value);
    // findData gives -1 when nothing matches, and max turns that into the first entry. With the
    // access levels, "staff" is found at index 3; an unlisted "guest" was inserted at 0 and is
    // selected there, with "staff" moved to 4.
    chooser->setCurrentIndex(std::max(0, chooser->findData(current)));
    return chooser;
}

// "Optional" (no role) first, then the roles; keeps `current` selected while it is offered.
void fillRoleChooser(QComboBox *chooser, const QList<AdminStoreRole> &roles, const std::optional<QString> &current) {
    // Clearing and refilling a combo box changes its index and would emit currentIndexChanged.
    // EditAssignmentSheet stores the role from that signal, so without the blocker a mere refill
    // would overwrite the user's role with "Optional".
    const QSignalBlocker quiet(chooser);
    chooser->clear();
    // The empty data string stands for "no role"; callers turn it into nullopt before they call a
    // cubit.
    chooser->addItem(i18n(QStringLiteral("common.optional")), QString());
    for (const auto &role : roles) chooser->addItem(role.name, role.id);
    // A role id missing from the list is still kept, shown by its bare id. With no roles loaded
    // and current "r7" the chooser holds "Optional" and "r7", and index 1 is selected.
    if (current && !current->isEmpty() && chooser->findData(*current) < 0) chooser->addItem(*current, *current);
    chooser->setCurrentIndex(std::max(0, chooser->findData(current.value_or(QString()))));
}

QPushButton *primaryButton(const QString &text, const QString &name, QWidget *parent) {
    auto *button = filledButton(text, name, roleColors().primary, roleColors().onPrimary, parent);
    button->setMinimumHeight(44);
    return button;
}

// Shows a sheet `share` of the window's height high, the way a draggable panel opens.
ModalSheet *showSheet(QWidget *context, QWidget *content, double share) {
    const int height = context->window() ? context->window()->height() : 800;
    // The height is only a minimum, so larger content can still grow. A window 800 high with share
    // 0.75 gives 600 - 40 = 560.
    content->setMinimumHeight(int(height * share) - 40);
    return ModalSheet::show(context, content, {.showDragHandle = true, .scrollControlled = true});
}

} // namespace store_hub_sheets

using namespace store_hub_sheets;

// The cubits are shared with the caller, so a change made elsewhere through the same cubit also
// redraws this sheet. The returned pointer refers to a widget that ModalSheet now presents and may
// later destroy; do not keep it as a plain pointer.
AssignUserSheet *AssignUserSheet::show(QWidget *context, const AdminStore &store, std::shared_ptr<StoreUsersCubit> users,
                                       std::shared_ptr<StoreAdminMetaCubit> meta) {
    auto *sheet = new AssignUserSheet(store, std::move(users), std::move(meta));
    showSheet(context, sheet, 0.75);
    return sheet;
}

// Builds the controls, wires them, then draws roles and button once by hand. That last step comes
// after every control exists, because the render methods dereference them. No search runs on
// opening: the result list stays empty until the search text changes.
AssignUserSheet::AssignUserSheet(AdminStore store, std::shared_ptr<StoreUsersCubit> users,
                                 std::shared_ptr<StoreAdminMetaCubit> meta, QWidget *parent)
    : QWidget(parent), store_(std::move(store)), users_(std::move(users)), meta_(std::move(meta)) {
    setObjectName(QStringLiteral("AssignUserSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 16);
    column->setSpacing(10);
    column->addWidget(title(QStringLiteral("store_management.access.assign"), this));
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("userSearch"));
    search_->setPlaceholderText(i18n(QStringLiteral("store_management.access.search_hint")));
    search_->addAction(materialGlyphIcon(QChar(0xE8B6), roleColors().onSurfaceVariant, 18), QLineEdit::LeadingPosition);  // search
    search_->setMinimumHeight(40);
    column->addWidget(search_);
    spinner_ = new QLabel(QStringLiteral("…"), this);
    spinner_->setObjectName(QStringLiteral("searching"));
    spinner_->setAlignment(Qt::AlignCenter);
    spinner_->hide();
    column->addWidget(spinner_);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    resultsHost_ = new QWidget(scroll);
    resultsLayout_ = new QVBoxLayout(resultsHost_);
    resultsLayout_->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(resultsHost_);
    column->addWidget(scroll, 1);
    column->addWidget(fieldLabel(QStringLiteral("store_management.access.level"), this));
    // New grants start at "staff", not at the first entry, which is "owner".
    level_ = rawChooser(QStringLiteral("accessLevel"), accessLevels(), QStringLiteral("staff"), this);
    column->addWidget(level_);
    roleLabel_ = fieldLabel(QStringLiteral("store_management.staff.role"), this);
    column->addWidget(roleLabel_);
    role_ = new QComboBox(this);
    role_->setObjectName(QStringLiteral("role"));
    column->addWidget(role_);
    assign_ = primaryButton(i18n(QStringLiteral("store_management.access.assign")), QStringLiteral("assign"), this);
    column->addWidget(assign_);

    // Delays the search until typing pauses. Calling start() on a running single-shot timer
    // restarts it, so several quick keystrokes lead to one search, with the text as it stands when
    // the timer fires.
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(searchDelayMs);
    connect(search_, &QLineEdit::textChanged, this, [this] { timer_->start(); });
    connect(timer_, &QTimer::timeout, this, [this] { detached(runSearch(search_->text()), kSheetLog); });
    connect(assign_, &QPushButton::clicked, this, [this] { detached(submit(), kSheetLog); });
    // Follows actionLoading: the button is blocked while an assignment is running and returns when
    // it ends, whether or not it succeeded.
    users_->listen(this, [this](const auto &, const auto &) { renderButton(); });
    meta_->listen(this, [this](const auto &, const auto &) { renderRoles(); });
    renderRoles();
    renderButton();
}

AssignUserSheet::~AssignUserSheet() { timer_->stop(); }

// Shows the spinner at once, awaits the cubit, then swaps in the new results. The text is taken by
// value because the coroutine outlives the call that started it.
QCoro::Task<> AssignUserSheet::runSearch(QString text) {
    QPointer<AssignUserSheet> self(this);
    // Each search takes a new ticket, which makes the earlier ones stale. If "an" is sent first
    // and "anna" second, a late answer to "an" fails the isCurrent check and is dropped.
    const auto ticket = searches_.next();
    searching_ = true;
    renderResults();
    // The local copy keeps the cubit alive through the await even if the sheet, and with it
    // users_, is destroyed meanwhile.
    auto users = users_;
    std::optional<AdminPlatformUserList> answer;
    try {
        // An empty field searches with no filter instead of filtering by an empty string.
        auto searching = users->searchUsers(text.isEmpty() ? std::nullopt : std::optional(text));
        answer = co_await std::move(searching);
    } catch (const std::exception &) {
        answer.reset();  // the previous results stay
    }
    // A slower, older answer must not replace what a newer search shows.
    if (!self || !self->searches_.isCurrent(ticket)) co_return;
    if (answer) self->results_ = answer->users;
    // Reached only by the newest search. A stale one leaves searching_ set, so the spinner stays
    // until the newest answer or failure arrives.
    self->searching_ = false;
    self->renderResults();
}

// Rebuilds the list from results_, searching_ and selected_. While a search runs the list is
// hidden rather than emptied of data, so the previous results can come back if it fails.
void AssignUserSheet::renderResults() {
    spinner_->setVisible(searching_);
    resultsHost_->setVisible(!searching_);
    // takeAt hands over the layout item, which has to be deleted here; the widget in it is
    // separate. The trailing stretch is an item without a widget, hence the null check.
    // deleteLater lets the old buttons live until control returns to the event loop.
    while (auto *item = resultsLayout_->takeAt(0)) {
        if (auto *w = item->widget()) w->deleteLater();
        delete item;
    }
    for (const auto &user : results_) {
        // The second line is the first of email, phone number and id that is present, so users
        // with equal display names can still be told apart.
        const QString subtitle = user.email ? *user.email : user.phoneNumber ? *user.phoneNumber : user.id;
        auto *radio = new QRadioButton(user.displayName + QStringLiteral("\n") + subtitle, resultsHost_);
        radio->setObjectName(QStringLiteral("user_") + user.id);
        radio->setProperty("userId", user.id);
        radio->setChecked(selected_ == user.id);
        // Exclusivity is handled in selectUser. Automatic exclusivity works among siblings of one
        // parent, and buttons waiting for deletion still have the same parent as the new ones.
        radio->setAutoExclusive(false);
        connect(radio, &QRadioButton::clicked, this, [this, id = user.id] { selectUser(id); });
        resultsLayout_->addWidget(radio);
    }
    resultsLayout_->addStretch();
}

// Checks the chosen button and unchecks the others. It also repairs a click on the button already
// chosen: without auto-exclusivity that click unchecks it, and the loop checks it again, so a
// selection can be changed but not withdrawn.
void AssignUserSheet::selectUser(const QString &userId) {
    selected_ = userId;
    for (auto *radio : resultsHost_->findChildren<QRadioButton *>())
        radio->setChecked(radio->property("userId").toString() == userId);
    renderButton();
}

// Enabled only with a chosen user and no running action, the same two conditions submit() tests
// again.
void AssignUserSheet::renderButton() {
    const bool busy = users_->state().actionLoading;
    assign_->setEnabled(!busy && selected_.has_value());
    assign_->setText(busy ? QStringLiteral("…") : i18n(QStringLiteral("store_management.access.assign")));
}

// Runs on each metadata change. The current choice is read before the refill and handed back, so a
// reload does not reset what the user picked. On the first run the combo box is empty, which
// yields an empty id and selects "Optional". Without roles, label and chooser disappear together.
void AssignUserSheet::renderRoles() {
    const auto roles = meta_->roles();
    const std::optional<QString> current = role_->currentData().toString();
    fillRoleChooser(role_, roles, current);
    roleLabel_->setVisible(!roles.isEmpty());
    role_->setVisible(!roles.isEmpty());
}

QCoro::Task<> AssignUserSheet::submit() {
    // A click handled while an action is already running must not start a second assignment, and
    // *selected_ below needs a value.
    if (!selected_ || users_->state().actionLoading) co_return;
    QPointer<AssignUserSheet> self(this);
    // An empty id, from the "Optional" entry or from having no roles at all, is sent as nullopt.
    const QString roleId = role_->isVisible() || !meta_->roles().isEmpty() ? role_->currentData().toString() : QString();
    auto users = users_;
    auto assigning = users->assignUser(store_.id, *selected_, level_->currentData().toString(),
                                       roleId.isEmpty() ? std::nullopt : std::optional(roleId));
    // From here the sheet may be gone, so only `self` is used. On failure the sheet stays open
    // with its choices intact, ready for another try.
    const bool ok = co_await std::move(assigning);
    if (!self || !ok) co_return;
    if (auto *sheet = ModalSheet::of(self)) sheet->closeWith(true);
}

// Takes copies of the store and the assignment, so the sheet keeps showing and saving the entry it
// was opened for even if the cubit's list is reloaded behind it.
EditAssignmentSheet *EditAssignmentSheet::show(QWidget *context, const AdminStore &store, const AdminStoreUser &user,
                                               std::shared_ptr<StoreUsersCubit> users,
                                               std::shared_ptr<StoreAdminMetaCubit> meta) {
    auto *sheet = new EditAssignmentSheet(store, user, std::move(users), std::move(meta));
    ModalSheet::show(context, sheet, {.showDragHandle = true, .scrollControlled = true});
    return sheet;
}

// roleId_ is read from the member user_ because the parameter has already been moved from. Members
// are initialised in declaration order, so user_ has to be declared before roleId_.
EditAssignmentSheet::EditAssignmentSheet(AdminStore store, AdminStoreUser user, std::shared_ptr<StoreUsersCubit> users,
                                         std::shared_ptr<StoreAdminMetaCubit> meta, QWidget *parent)
    : QWidget(parent), store_(std::move(store)), user_(std::move(user)), users_(std::move(users)),
      meta_(std::move(meta)), roleId_(user_.roleId) {
    setObjectName(QStringLiteral("EditAssignmentSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 16);
    column->setSpacing(10);
    column->addWidget(title(QStringLiteral("store_management.access.edit"), this));
    auto *name = new QLabel(user_.displayName, this);
    name->setObjectName(QStringLiteral("userName"));
    column->addWidget(name);
    column->addWidget(fieldLabel(QStringLiteral("store_management.access.level"), this));
    // Preselects the assignment's present level; rawChooser adds it if it is not a listed one, so
    // saving without a change sends the same value back.
    level_ = rawChooser(QStringLiteral("accessLevel"), accessLevels(), user_.accessLevel, this);
    column->addWidget(level_);
    column->addWidget(fieldLabel(QStringLiteral("roles.fields.status"), this));
    status_ = rawChooser(QStringLiteral("status"), assignmentStatuses(), user_.status, this);
    column->addWidget(status_);
    roleLabel_ = fieldLabel(QStringLiteral("store_management.staff.role"), this);
    column->addWidget(roleLabel_);
    role_ = new QComboBox(this);
    role_->setObjectName(QStringLiteral("role"));
    column->addWidget(role_);
    column->addStretch();
    save_ = primaryButton(i18n(QStringLiteral("common.save")), QStringLiteral("save"), this);
    column->addWidget(save_);
    // Only a user's choice arrives here, since refills are silent. roleId_, not the combo box, is
    // what submit() sends; picking "Optional" clears it.
    connect(role_, &QComboBox::currentIndexChanged, this, [this] {
        const QString id = role_->currentData().toString();
        roleId_ = id.isEmpty() ? std::nullopt : std::optional(id);
    });
    connect(save_, &QPushButton::clicked, this, [this] { detached(submit(), kSheetLog); });
    users_->listen(this, [this](const auto &, const auto &now) {
        save_->setEnabled(!now.actionLoading);
        save_->setText(now.actionLoading ? QStringLiteral("…") : i18n(QStringLiteral("common.save")));
    });
    meta_->listen(this, [this](const auto &, const auto &) { renderRoles(); });
    renderRoles();
}

// Refills from roleId_ instead of the chooser's own selection, so the role survives a time without
// metadata. If the user has "r7" and no roles are loaded, the chooser is hidden, roleId_ is still
// "r7", and saving keeps it.
void EditAssignmentSheet::renderRoles() {
    const auto roles = meta_->roles();
    fillRoleChooser(role_, roles, roleId_);
    roleLabel_->setVisible(!roles.isEmpty());
    role_->setVisible(!roles.isEmpty());
}

// Sends all three values, changed or not. user_.id goes in as the assignment id, so it identifies
// the access entry to update.
QCoro::Task<> EditAssignmentSheet::submit() {
    if (users_->state().actionLoading) co_return;
    QPointer<EditAssignmentSheet> self(this);
    auto users = users_;
    auto updating = users->updateAssignment(store_.id, user_.id, level_->currentData().toString(), roleId_,
                                            status_->currentData().toString());
    const bool ok = co_await std::move(updating);
    if (!self || !ok) co_return;
    if (auto *sheet = ModalSheet::of(self)) sheet->closeWith(true);
}

AdminCreateStaffSheet *AdminCreateStaffSheet::show(QWidget *context, const AdminStore &store,
                                                   std::shared_ptr<StoreStaffListCubit> staff,
                                                   std::shared_ptr<StoreAdminMetaCubit> meta) {
    auto *sheet = new AdminCreateStaffSheet(store, std::move(staff), std::move(meta));
    showSheet(context, sheet, 0.9);
    return sheet;
}

// Puts the fields in a scroll area and the submit button below it, so the button stays in reach
// however long the form gets. The listeners and the first rendering come last, when the role
// chooser, the hint and the button exist.
AdminCreateStaffSheet::AdminCreateStaffSheet(AdminStore store, std::shared_ptr<StoreStaffListCubit> staff,
                                             std::shared_ptr<StoreAdminMetaCubit> meta, QWidget *parent)
    : QWidget(parent), store_(std::move(store)), staff_(std::move(staff)), meta_(std::move(meta)) {
    setObjectName(QStringLiteral("AdminCreateStaffSheet"));
    const auto &c = roleColors();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 8, 20, 16);
    column->setSpacing(6);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    column->addWidget(title(QStringLiteral("store_users.create.title"), body));
    auto *subtitle = new QLabel(i18n(QStringLiteral("store_users.create.subtitle")), body);
    subtitle->setWordWrap(true);
    subtitle->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(css(c.onSurfaceVariant)));
    column->addWidget(subtitle);
    // Adds a heading at the current end of the column, so calls must stay in visual order with the
    // fields. It captures locals by reference and may only be used inside this constructor.
    auto section = [&](const QString &key) {
        auto *label = new QLabel(i18n(key), body);
        label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: 700; margin-top: 10px; }").arg(css(c.primary)));
        column->addWidget(label);
    };
    section(QStringLiteral("store_users.create.section_personal"));
    auto *names = new QHBoxLayout;
    auto *first = new QVBoxLayout;
    auto *last = new QVBoxLayout;
    addField(first, QStringLiteral("firstName"), QStringLiteral("store_users.fields.first_name"),
             i18n(QStringLiteral("store_users.create.first_name_hint")));
    addField(last, QStringLiteral("lastName"), QStringLiteral("store_users.fields.last_name"),
             i18n(QStringLiteral("store_users.create.last_name_hint")));
    // The name columns have no parent widget until they are nested here, so addField first gives
    // their controls to the sheet itself. Adding the finished row to the body's column moves them
    // into the scrolled body.
    names->addLayout(first, 1);
    names->addLayout(last, 1);
    column->addLayout(names);
    addField(column, QStringLiteral("email"), QStringLiteral("store_users.fields.email"),
             i18n(QStringLiteral("store_users.create.email_hint")))
        ->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    addField(column, QStringLiteral("phone"), QStringLiteral("store_users.fields.phone_optional"),
             i18n(QStringLiteral("store_users.create.phone_hint")))
        ->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    section(QStringLiteral("store_users.create.section_account"));
    addField(column, QStringLiteral("username"), QStringLiteral("store_users.fields.username"),
             i18n(QStringLiteral("store_users.create.username_hint")));
    // The count in the hint repeats the minimum of 8 that validate() enforces; change both
    // together.
    auto *password = addField(column, QStringLiteral("password"), QStringLiteral("store_users.fields.password"),
                              i18n(QStringLiteral("store_users.create.password_hint"), {{QStringLiteral("count"), QStringLiteral("8")}}));
    password->setEchoMode(QLineEdit::Password);
    eye_ = new QToolButton(password);
    eye_->setObjectName(QStringLiteral("togglePassword"));
    eye_->setAutoRaise(true);
    eye_->setCursor(Qt::PointingHandCursor);
    eye_->setText(QStringLiteral("👁"));
    // A line edit takes actions, not widgets, at its edges. The widget action wraps the button so
    // it sits inside the field at the trailing end.
    auto *eyeAction = new QWidgetAction(password);
    eyeAction->setDefaultWidget(eye_);
    password->addAction(eyeAction, QLineEdit::TrailingPosition);
    connect(eye_, &QToolButton::clicked, this, [password, this] {
        // Holds the mode before the click, so true means the password is about to become readable.
        const bool hidden = password->echoMode() == QLineEdit::Password;
        password->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        // An open eye while hidden (tap to show), a crossed-out one while shown.
        eye_->setText(hidden ? QStringLiteral("🙈") : QStringLiteral("👁"));
    });
    section(QStringLiteral("store_users.create.section_access"));
    column->addWidget(fieldLabel(QStringLiteral("store_users.fields.role"), body));
    role_ = new QComboBox(body);
    role_->setObjectName(QStringLiteral("role"));
    role_->setMinimumHeight(38);
    column->addWidget(role_);
    // The role has an error label but no line edit, so it is registered by hand under the key
    // validate() uses; fieldError("role") finds it while field("role") gives null.
    errors_.insert(QStringLiteral("role"), errorLabel(body));
    column->addWidget(errors_.value(QStringLiteral("role")));
    noRoles_ = new QLabel(i18n(QStringLiteral("store_management.staff.no_roles_hint")), body);
    noRoles_->setObjectName(QStringLiteral("noRolesHint"));
    noRoles_->setWordWrap(true);
    noRoles_->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 12pt; }").arg(css(c.error)));
    column->addWidget(noRoles_);
    column->addStretch();
    submit_ = primaryButton(i18n(QStringLiteral("store_users.create.submit")), QStringLiteral("submit"), this);
    auto *foot = new QVBoxLayout;
    foot->setContentsMargins(20, 0, 20, 16);
    foot->addWidget(submit_);
    outer->addLayout(foot);
    connect(submit_, &QPushButton::clicked, this, [this] { detached(submit(), kSheetLog); });
    staff_->listen(this, [this](const auto &, const auto &) { renderButton(); });
    // Both must follow the metadata: the button depends on there being roles as well as on the
    // chooser's content, so a first successful load is what makes the form submittable.
    meta_->listen(this, [this](const auto &, const auto &) {
        renderRoles();
        renderButton();
    });
    renderRoles();
    renderButton();
}

// Adds label, input and hidden error line, and registers input and error under the same name.
// validate() and submit() look them up by that string, so names must be unique and match theirs.
// The input is returned for further setup.
QLineEdit *AdminCreateStaffSheet::addField(QVBoxLayout *column, const QString &name, const QString &labelKey,
                                           const QString &hintText) {
    auto *host = column->parentWidget() ? column->parentWidget() : this;
    column->addWidget(fieldLabel(labelKey, host));
    auto *edit = new QLineEdit(host);
    edit->setObjectName(name);
    edit->setPlaceholderText(hintText);
    edit->setMinimumHeight(38);
    column->addWidget(edit);
    auto *error = errorLabel(host);
    error->setObjectName(name + QStringLiteral("Error"));
    column->addWidget(error);
    fields_.insert(name, edit);
    errors_.insert(name, error);
    return edit;
}

// An unknown name yields a null pointer, not a new entry.
QLineEdit *AdminCreateStaffSheet::field(const QString &name) const { return fields_.value(name); }
QLabel *AdminCreateStaffSheet::fieldError(const QString &name) const { return errors_.value(name); }

// Unlike the other role choosers this one has no "Optional" entry, because a staff account must
// have a role.
void AdminCreateStaffSheet::renderRoles() {
    const auto roles = meta_->roles();
    const QString current = role_->currentData().toString();
    {
        const QSignalBlocker quiet(role_);
        role_->clear();
        for (const auto &role : roles) role_->addItem(role.name, role.id);
        // Adding the first item to an empty combo box selects it, so the index is set explicitly:
        // -1 leaves the choice open until the user makes it. A chosen role that is no longer in
        // the list also gives -1, and validate() then asks again.
        role_->setCurrentIndex(current.isEmpty() ? -1 : role_->findData(current));
    }
    role_->setEnabled(!roles.isEmpty());
    noRoles_->setVisible(roles.isEmpty());
}

// With no roles the form cannot be completed, so the button stays disabled and the hint beside the
// chooser tells why.
void AdminCreateStaffSheet::renderButton() {
    const bool busy = staff_->state().actionLoading;
    submit_->setEnabled(!busy && !meta_->roles().isEmpty());
    submit_->setText(busy ? QStringLiteral("…") : i18n(QStringLiteral("store_users.create.submit")));
}

// Returns whether the whole form is valid and updates every error line on the way, clearing those
// that no longer apply.
bool AdminCreateStaffSheet::validate() {
    // An empty message means the field is valid: it hides the line and returns true. The name must
    // be registered in errors_, as the label is used without a null check.
    auto check = [this](const QString &name, const QString &message) {
        auto *error = errors_.value(name);
        error->setText(message);
        error->setVisible(!message.isEmpty());
        return message.isEmpty();
    };
    const auto required = i18n(QStringLiteral("common.required"));
    auto trimmed = [this](const QString &name) { return fields_.value(name)->text().trimmed(); };
    auto minChars = [](int count) {
        return i18n(QStringLiteral("store_users.create.min_chars"), {{QStringLiteral("count"), QString::number(count)}});
    };
    bool ok = true;
    // &= evaluates its right side even when ok is already false, whereas && would stop at the
    // first problem. That way one click marks all bad fields at once.
    ok &= check(QStringLiteral("firstName"), trimmed(QStringLiteral("firstName")).isEmpty() ? required : QString());
    ok &= check(QStringLiteral("lastName"), trimmed(QStringLiteral("lastName")).isEmpty() ? required : QString());
    static const QRegularExpression emailStart(QStringLiteral("^[^@]+@[^@]+\\.[^@]+"));
    const QString email = trimmed(QStringLiteral("email"));
    ok &= check(QStringLiteral("email"), email.isEmpty()                        ? required
                                         : !emailStart.match(email).hasMatch() ? i18n(QStringLiteral("store_users.create.invalid_email"))
                                                                               : QString());
    const QString username = trimmed(QStringLiteral("username"));
    // Length counts after trimming: " ab " has 2 characters and gets the minimum-of-3 message,
    // while an empty name gets the "required" one.
    ok &= check(QStringLiteral("username"), username.isEmpty() ? required : username.size() < 3 ? minChars(3) : QString());
    // Read untrimmed, as submit() sends it untrimmed too: spaces are part of a password and count
    // towards the 8.
    const QString password = fields_.value(QStringLiteral("password"))->text();
    ok &= check(QStringLiteral("password"), password.isEmpty() ? required : password.size() < 8 ? minChars(8) : QString());
    ok &= check(QStringLiteral("role"), role_->currentIndex() < 0 ? i18n(QStringLiteral("store_users.create.select_role")) : QString());
    return ok;
}

// Validates, creates the account through the cubit, and reports the outcome as a message. Only
// success closes the sheet; after a failure the typed values are still there.
QCoro::Task<> AdminCreateStaffSheet::submit() {
    if (!validate()) co_return;
    const QString roleId = role_->currentData().toString();
    // validate() only proves that an entry is selected; this also rejects an entry whose id is
    // empty.
    if (roleId.isEmpty()) {
        AppMessage::error(this, i18n(QStringLiteral("store_users.create.select_role")));
        co_return;
    }
    QPointer<AdminCreateStaffSheet> self(this);
    auto text = [this](const QString &name) { return fields_.value(name)->text().trimmed(); };
    const QString phone = text(QStringLiteral("phone"));
    // Keeps the cubit alive during the await and is used again afterwards to read the error.
    auto staff = staff_;
    auto creating = staff->createStaffUser(store_.id, text(QStringLiteral("email")), text(QStringLiteral("firstName")),
                                           text(QStringLiteral("lastName")), fields_.value(QStringLiteral("password"))->text(),
                                           phone.isEmpty() ? std::nullopt : std::optional(phone), roleId,
                                           text(QStringLiteral("username")));
    const bool ok = co_await std::move(creating);
    if (!self) co_return;
    if (ok) {
        AppMessage::success(self, i18n(QStringLiteral("store_management.staff.created")));
        if (auto *sheet = ModalSheet::of(self)) sheet->closeWith(true);
        co_return;
    }
    // createStaffUser answers only true or false, so the reason is read from the cubit's state. A
    // missing or empty text is replaced by a general message.
    const auto error = staff->state().error;
    AppMessage::error(self, error && !error->isEmpty() ? *error : i18n(QStringLiteral("store_management.staff.create_failed")));
}

CreateRoleDialog *CreateRoleDialog::show(QWidget *context, const AdminStore &store, std::shared_ptr<StoreRolesCubit> roles,
                                         std::shared_ptr<StoreAdminMetaCubit> meta) {
    auto *body = new CreateRoleDialog(store, std::move(roles), std::move(meta));
    ModalSheet::show(context, body, {.kind = ModalSheet::Kind::dialog, .maxWidth = 440});
    QPointer<QLineEdit> name(body->nameField());
    // The zero timer defers the focus to the next turn of the event loop, after the dialog has
    // been shown. With body as context the call is dropped if the dialog is destroyed first, and
    // the QPointer covers the field itself.
    QTimer::singleShot(0, body, [name] {
        if (name) name->setFocus();
    });
    return body;
}

CreateRoleDialog::CreateRoleDialog(AdminStore store, std::shared_ptr<StoreRolesCubit> roles,
                                   std::shared_ptr<StoreAdminMetaCubit> meta, QWidget *parent)
    : QWidget(parent), store_(std::move(store)), roles_(std::move(roles)), meta_(std::move(meta)) {
    setObjectName(QStringLiteral("CreateRoleDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    column->addWidget(title(QStringLiteral("store_management.roles.create"), this));
    column->addWidget(fieldLabel(QStringLiteral("roles.fields.name"), this));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("roleName"));
    name_->setMinimumHeight(38);
    column->addWidget(name_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = textButton(i18n(QStringLiteral("common.cancel")), QStringLiteral("cancel"), this);
    create_ = filledButton(i18n(QStringLiteral("common.create")), QStringLiteral("create"), roleColors().primary,
                           roleColors().onPrimary, this);
    buttons->addWidget(cancel);
    buttons->addWidget(create_);
    column->addLayout(buttons);
    // Closes without a result, which tells cancelling apart from the true that a successful
    // submit() passes.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (auto *sheet = ModalSheet::of(this)) sheet->closeWith();
    });
    connect(create_, &QPushButton::clicked, this, [this] { detached(submit(), kSheetLog); });
    // Return submits as well. It does not pass through the button, so disabling the button alone
    // would not stop a second request; submit() therefore checks actionLoading itself.
    connect(name_, &QLineEdit::returnPressed, this, [this] { detached(submit(), kSheetLog); });
    roles_->listen(this, [this](const auto &, const auto &now) { create_->setEnabled(!now.actionLoading); });
}

QCoro::Task<> CreateRoleDialog::submit() {
    // A name of blanks only becomes empty here and is ignored without a message; otherwise the
    // trimmed form is what gets stored.
    const QString name = name_->text().trimmed();
    if (name.isEmpty() || roles_->state().actionLoading) co_return;
    QPointer<CreateRoleDialog> self(this);
    auto roles = roles_;
    auto meta = meta_;
    const QString storeId = store_.id;
    auto creating = roles->createRole(storeId, name);
    const bool ok = co_await std::move(creating);
    if (!self || !ok) co_return;
    // The new role must also reach the role choosers, which read the access metadata and not the
    // roles cubit. The reload is detached so the dialog closes at once instead of waiting for it.
    detached(meta->reload(storeId), kSheetLog);
    if (auto *sheet = ModalSheet::of(self)) sheet->closeWith(true);
}

} // namespace store_management

#include "moc_store_hub_sheets.cpp"
