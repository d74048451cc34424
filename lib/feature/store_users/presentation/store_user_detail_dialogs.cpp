/*
 * Builds four modal forms over the member page and turns what is entered into calls on cubit_ for
 * userId_. The methods share one path: fill a form, show it through ModalSheet, then wire cancel
 * to a plain close and the confirming button to the request. Three of them return without opening
 * when the state holds no data; the password form needs none and opens regardless. No handler
 * waits for the outcome: the request goes to detached, the sheet closes, and the page hears the
 * result as a state change, which its react method turns into a message.
 */
#include "feature/store_users/presentation/store_user_detail_page.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/modal_sheet.h"
#include "shared/role_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The member's dialogs: edit, status, password and delete. Each sends its change through the
// page's holder and closes.
namespace store_users {

using role_widgets::roleColors;

namespace {

// Same text as kDetailLog in the page's own file, so requests started from the dialogs and from
// the page carry one tag.
constexpr const char *kDialogLog = "[StoreUserDetailPage]";

// An unset fill is an invalid QColor and falls back to the primary colour. When filled is false
// the fill is ignored.
QPushButton *dialogButton(const QString &key, const QString &name, bool filled, const QColor &fill = {}) {
    const auto &c = roleColors();
    if (!filled) return role_widgets::textButton(i18n(key), name);
    return role_widgets::filledButton(i18n(key), name, fill.isValid() ? fill : c.primary, c.onPrimary);
}

} // namespace

void StoreUserDetailPage::openEditDialog() {
    const auto *data = detailDataOf(cubit_->state());
    if (!data) return;
    const StoreUser user = data->detail.user;
    auto *form = new QWidget;
    auto *layout = new QFormLayout(form);
    auto *first = new QLineEdit(user.firstName, form);
    first->setObjectName(QStringLiteral("firstName"));
    auto *last = new QLineEdit(user.lastName, form);
    last->setObjectName(QStringLiteral("lastName"));
    // A missing number shows as an empty field, and the save handler turns an empty field back
    // into no number, so saving unchanged keeps it missing.
    auto *phone = new QLineEdit(user.phoneNumber.value_or(QString()), form);
    phone->setObjectName(QStringLiteral("phone"));
    layout->addRow(i18n(QStringLiteral("store_users.fields.first_name")), first);
    layout->addRow(i18n(QStringLiteral("store_users.fields.last_name")), last);
    layout->addRow(i18n(QStringLiteral("store_users.fields.phone")), phone);
    auto *cancel = dialogButton(QStringLiteral("common.cancel"), QStringLiteral("cancel"), false);
    auto *save = dialogButton(QStringLiteral("common.save"), QStringLiteral("save"), true);
    auto *dialog = ModalSheet::show(this, role_widgets::dialogContent(QStringLiteral("EditUserDialog"), i18n(QStringLiteral("store_users.detail.edit.title")),
                                                               form, {cancel, save}),
                                    {.kind = ModalSheet::Kind::dialog});
    // The dialog is the context object, so Qt drops the connection when the dialog is destroyed.
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(); });
    connect(save, &QPushButton::clicked, dialog, [this, dialog, first, last, phone] {
        // Trimmed before the empty test: a field of blanks is sent as no number, and " 555 " as
        // "555".
        const QString number = phone->text().trimmed();
        // The fields are read here, before closeWith, while the line edits still belong to an open
        // sheet.
        detached(cubit_->updateUser(userId_, first->text().trimmed(), last->text().trimmed(),
                                    number.isEmpty() ? std::nullopt : std::optional(number)),
                 kDialogLog);
        dialog->closeWith();
    });
}

void StoreUserDetailPage::openStatusDialog() {
    const auto *data = detailDataOf(cubit_->state());
    if (!data) return;
    // Kept as text because the choices below carry text as their item data; the apply handler also
    // captures it as its fallback.
    const QString current = storeUserStatusText(data->detail.user.status);
    auto *form = new QWidget;
    auto *layout = new QFormLayout(form);
    auto *choice = new QComboBox(form);
    choice->setObjectName(QStringLiteral("newStatus"));
    // Each code serves twice: it completes the key of the translated label, and it is stored bare
    // as item data. The handler sends the item data, so the request does not depend on the
    // language.
    for (const char *value : {"active", "inactive", "suspended"})
        choice->addItem(i18n(QStringLiteral("store_users.status.") + QLatin1String(value)), QString::fromLatin1(value));
    // An invited member matches none of the choices: nothing is chosen and the status stays.
    choice->setCurrentIndex(choice->findData(current));
    auto *reason = new QLineEdit(form);
    reason->setObjectName(QStringLiteral("reason"));
    layout->addRow(i18n(QStringLiteral("store_users.detail.change_status.new_status")), choice);
    layout->addRow(i18n(QStringLiteral("store_users.detail.change_status.reason_optional")), reason);
    auto *cancel = dialogButton(QStringLiteral("common.cancel"), QStringLiteral("cancel"), false);
    auto *apply = dialogButton(QStringLiteral("common.apply"), QStringLiteral("apply"), true);
    auto *dialog = ModalSheet::show(this, role_widgets::dialogContent(QStringLiteral("ChangeStatusDialog"),
                                                               i18n(QStringLiteral("store_users.detail.change_status.title")), form,
                                                               {cancel, apply}),
                                    {.kind = ModalSheet::Kind::dialog});
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(); });
    connect(apply, &QPushButton::clicked, dialog, [this, dialog, choice, reason, current] {
        // Index -1 carries no item data, so the status read on opening is sent again, together
        // with the reason if one was typed.
        const QString status = choice->currentIndex() >= 0 ? choice->currentData().toString() : current;
        const QString why = reason->text().trimmed();
        detached(cubit_->changeStatus(userId_, status, why.isEmpty() ? std::nullopt : std::optional(why)), kDialogLog);
        dialog->closeWith();
    });
}

void StoreUserDetailPage::openResetPasswordDialog() {
    auto *form = new QWidget;
    auto *layout = new QFormLayout(form);
    auto *password = new QLineEdit(form);
    password->setObjectName(QStringLiteral("newPassword"));
    password->setEchoMode(QLineEdit::Password);
    auto *mustChange = new QCheckBox(i18n(QStringLiteral("store_users.detail.reset_password.must_change_on_login")), form);
    mustChange->setObjectName(QStringLiteral("mustChange"));
    // Ticked at the start, so leaving the change at login out takes a deliberate click.
    mustChange->setChecked(true);
    layout->addRow(i18n(QStringLiteral("store_users.detail.reset_password.new_password")), password);
    layout->addRow(mustChange);
    auto *cancel = dialogButton(QStringLiteral("common.cancel"), QStringLiteral("cancel"), false);
    auto *reset = dialogButton(QStringLiteral("common.reset"), QStringLiteral("reset"), true);
    auto *dialog = ModalSheet::show(this, role_widgets::dialogContent(QStringLiteral("ResetPasswordDialog"),
                                                               i18n(QStringLiteral("store_users.detail.reset_password.title")), form,
                                                               {cancel, reset}),
                                    {.kind = ModalSheet::Kind::dialog});
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(); });
    connect(reset, &QPushButton::clicked, dialog, [this, dialog, password, mustChange] {
        // Trimmed before the test, so a field of blanks counts as empty. Then nothing is sent and
        // the sheet stays open for another try.
        const QString text = password->text().trimmed();
        if (text.isEmpty()) return;
        detached(cubit_->resetPassword(userId_, text, mustChange->isChecked()), kDialogLog);
        dialog->closeWith();
    });
}

void StoreUserDetailPage::openDeleteDialog() {
    const auto *data = detailDataOf(cubit_->state());
    if (!data) return;
    const auto &c = roleColors();
    auto *message = new QLabel(i18n(QStringLiteral("store_users.detail.delete.confirm"), {{QStringLiteral("name"), data->detail.user.fullName()}}));
    message->setObjectName(QStringLiteral("deleteMessage"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    auto *cancel = dialogButton(QStringLiteral("common.cancel"), QStringLiteral("cancel"), false);
    // The error colour replaces the primary fill here. The name confirmDelete keeps the button
    // apart from the page menu's action, which is named delete.
    auto *confirm = dialogButton(QStringLiteral("common.delete"), QStringLiteral("confirmDelete"), true, c.error);
    auto *dialog = ModalSheet::show(this, role_widgets::dialogContent(QStringLiteral("DeleteUserDialog"),
                                                               QStringLiteral("🗑  ") + i18n(QStringLiteral("store_users.detail.delete.title")),
                                                               message, {cancel, confirm}),
                                    {.kind = ModalSheet::Kind::dialog});
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(); });
    connect(confirm, &QPushButton::clicked, dialog, [this, dialog] {
        // Only starts the deletion. The page leaves the screen later, in react, when the success
        // state arrives.
        detached(cubit_->deleteUser(userId_), kDialogLog);
        dialog->closeWith();
    });
}

} // namespace store_users
