/*
 * Shows one role and turns edit, delete and permission changes into cubit calls. Each state the
 * cubit emits goes through render(), which rebuilds the content, and then through react(), which
 * announces how an action ended. The dialogs read the role from the cubit's current state and send
 * changes back to the cubit, so the page is redrawn only by the states that follow. Dialogs and
 * sheets wait for the user, so their callbacks hold the cubit by shared pointer or watch the page
 * through a QPointer.
 */
#include "feature/roles/presentation/role_detail_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/modal_sheet.h"
#include "feature/roles/presentation/role_widgets.h"
#include "shared/assign_permissions_sheet.h"
#include "shared/role_detail_parts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace roles {

using role_detail_parts::infoRow;
using role_detail_parts::valueLabel;

namespace {
constexpr const char *kRoleDetailLog = "[RoleDetailPage]";
}

// Builds a cubit of its own on the locator's repository, which must be registered by then; the
// other constructor takes a ready cubit.
RoleDetailPage::RoleDetailPage(QString roleId, QWidget *parent)
    : RoleDetailPage(std::move(roleId), std::make_shared<RoleDetailCubit>(sl.get<RolesRepository>()), parent) {}

RoleDetailPage::RoleDetailPage(QString roleId, std::shared_ptr<RoleDetailCubit> cubit, QWidget *parent)
    : RoleDetailFrame({.log = kRoleDetailLog, .bottomMargin = 120, .menuResource = QStringLiteral("role")}, parent),
      roleId_(std::move(roleId)), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("RoleDetailPage"));
    // Subscribed before reload(), so the states of the first load are not missed.
    cubit_->listen(this, [this](const auto &, const auto &now) {
        render(now);
        react(now);
    });
    // Draws the state the cubit already has, which can hold data when the cubit was passed in.
    render(cubit_->state());
    reload();
}

// Closes the cubit even if it came from outside, so it must not be shared with a page that lives
// longer. Dropping cubit_ alone would not end it while an edit dialog still holds a reference.
RoleDetailPage::~RoleDetailPage() { cubit_->close(); }

void RoleDetailPage::reload() { detached(cubit_->load(roleId_), kRoleDetailLog); }

void RoleDetailPage::render(const RoleDetailState &state) {
    const RoleDetailData *data = dataOf(state);
    std::optional<Identity> identity;
    // Stays empty in states without data, so the head is drawn without a role.
    if (data) identity = Identity{data->role.initial(), data->role.name, data->role.code};
    renderHead(identity, std::holds_alternative<RoleDetailActionLoading>(state));

    if (std::holds_alternative<RoleDetailLoading>(state)) {
        showLoading();
    } else if (const auto *error = std::get_if<RoleDetailError>(&state)) {
        showError(error->message, std::nullopt, QStringLiteral("⟳ ") + i18n(QStringLiteral("common.retry")));
    } else {
        // Initial also gets here and ends as an empty page. Loaded and the Action states go on to
        // the cards, so a failed action doesn't take the role off the screen.
        clearContent();
        if (!data) return;
        contentLayout()->addWidget(infoCard(data->role));
        contentLayout()->addWidget(
            permissionsCard(*data, new QPushButton(QStringLiteral("✎ ") + i18n(QStringLiteral("roles.detail.menu.assign_permissions")))));
        contentLayout()->addStretch();
    }
}

QWidget *RoleDetailPage::infoCard(const Role &role) {
    QVBoxLayout *column = nullptr;
    // The class name is needed because this one-argument infoCard() hides the base version. That
    // call also sets column, to which the rows below are added.
    QFrame *frame = RoleDetailFrame::infoCard(role.name, role.code, role.description, column);
    column->addWidget(badgeRow(QStringLiteral("roles.fields.status"), new RoleStatusBadge(role.status, false), frame));
    // The date is formatted in English whatever the interface language: 5 March 2024 reads "05 Mar
    // 2024".
    if (role.createdAt)
        column->addWidget(infoRow(QStringLiteral("store_users.detail.contact.joined"),
                                  valueLabel(QLocale(QLocale::English).toString(role.createdAt->date(), QStringLiteral("dd MMM yyyy"))),
                                  frame));
    return frame;
}

// Handles just the two states that end an action; a failed load is shown by render() instead.
void RoleDetailPage::react(const RoleDetailState &state) {
    if (const auto *success = std::get_if<RoleDetailActionSuccess>(&state))
        announceSuccess(success->messageKey, success->messageKey.contains(QLatin1String("delete")));
    else if (const auto *error = std::get_if<RoleDetailActionError>(&state))
        announceError(error->message);
}

// Opens the sheet with the role's present permission ids, or with none if no data is loaded, and
// passes the choice to the cubit.
QCoro::Task<> RoleDetailPage::openAssignSheet() {
    QPointer<RoleDetailPage> self(this);
    QStringList current;
    if (const auto *data = dataOf(cubit_->state()))
        for (const auto &p : data->permissions) current << p.id;
    auto showing = AssignPermissionsSheet::show(this, current);
    const auto chosen = co_await std::move(showing);
    // The page may be gone once the sheet closes, so self is tested before a member is used. No
    // value means nothing was chosen, but an empty list does count as a choice and is sent on.
    if (!self || !chosen) co_return;
    auto assigning = cubit_->assignPermissions(roleId_, *chosen);
    co_await std::move(assigning);
}

void RoleDetailPage::openEditDialog() {
    const auto *data = dataOf(cubit_->state());
    if (!data) return;
    // Copied so that the form doesn't depend on a state that may be replaced.
    const Role role = data->role;
    const EditForm form = editForm(role.name, role.code);
    auto *description = new QLineEdit(role.description.value_or(QString()), form.form);
    description->setObjectName(QStringLiteral("descriptionField"));
    // A status other than active is preselected as inactive.
    auto *status = statusField(form.form, role.status == RoleStatus::active ? QStringLiteral("active") : QStringLiteral("inactive"));
    form.layout->addRow(i18n(QStringLiteral("roles.fields.description")), description);
    form.layout->addRow(i18n(QStringLiteral("roles.fields.status")), status);
    // Enter in the name field moves on to the code field; qOverload<>() picks the setFocus() that
    // takes no reason.
    connect(form.name, &QLineEdit::returnPressed, form.code, qOverload<>(&QWidget::setFocus));
    // The callback captures the cubit and the id instead of the page. The field pointers are raw,
    // so it must run while the form still exists.
    auto cubit = cubit_;
    const QString roleId = roleId_;
    showEditDialog(form, [cubit, roleId, code = form.code, description, status](const QString &name) {
        const QString trimmedCode = code->text().trimmed();
        const QString trimmedDescription = description->text().trimmed();
        // Blank code or description goes out as no value rather than as an empty string: "  "
        // becomes nullopt, " admin " becomes "admin".
        detached(cubit->updateRole(roleId, trimmedCode.isEmpty() ? std::nullopt : std::optional(trimmedCode),
                                   trimmedDescription.isEmpty() ? std::nullopt : std::optional(trimmedDescription), name,
                                   status->currentData().toString()),
                 kRoleDetailLog);
    });
}

void RoleDetailPage::openDeleteDialog() {
    QPointer<ModalSheet> dialog = askDelete(false);
    if (!dialog) return;
    QPointer<RoleDetailPage> self(this);
    // An answer that is missing or false deletes nothing, because an invalid QVariant converts to
    // false.
    connect(dialog, &ModalSheet::closed, this, [self](const QVariant &answer) {
        if (!self || !answer.toBool()) return;
        detached(self->cubit_->deleteRole(self->roleId_), kRoleDetailLog);
    });
}

} // namespace roles

#include "moc_role_detail_page.cpp"
