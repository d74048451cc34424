/*
 * Builds the common frame of a role's detail page: a collapsing header with an action menu above a
 * scrolling content column. The constructor creates the fixed parts, renderHead() updates the
 * header, and showLoading() and showError() replace the content. The card helpers return frames
 * for the caller to place, and the menu actions lead to openEditDialog(), openAssignSheet() and
 * openDeleteDialog(). The dialogs built here only collect an answer; announceSuccess() and
 * announceError() report the outcome afterwards.
 */
#include "shared/role_detail_frame.h"

#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/permission_guard.h"
#include "shared/collapsing_header.h"
#include "shared/header_toolbar.h"
#include "shared/role_widgets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using role_detail_parts::card;
using role_detail_parts::divider;
using role_detail_parts::heading;
using role_detail_parts::infoRow;
using role_detail_parts::valueLabel;
using role_widgets::css;
using role_widgets::pill;
using role_widgets::roleColors;

RoleDetailFrame::RoleDetailFrame(Options options, QWidget *parent) : QWidget(parent), options_(std::move(options)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The back control and the actions stay; the role's avatar, name and code slide away under them.
    const auto head = role_detail_parts::roleHeader(this, kBarCollapsed);
    avatar_ = head.avatar;
    title_ = head.title;
    code_ = head.code;
    // Takes the menu's place in the toolbar while an action runs; renderHead() switches between
    // the two.
    busy_ = new QLabel(QStringLiteral("…"), head.toolbar);
    busy_->setObjectName(QStringLiteral("actionBusy"));
    menu_ = head.toolbar->makeMenuButton(QStringLiteral("roleMenu"));
    auto *menu = menu_->menu();
    menu->addAction(i18n(QStringLiteral("roles.detail.menu.edit")), this, [this] { openEditDialog(); })
        ->setObjectName(QStringLiteral("edit"));
    menu->addAction(i18n(QStringLiteral("roles.detail.menu.assign_permissions")), this,
                    [this] { detached(openAssignSheet(), options_.log); })
        ->setObjectName(QStringLiteral("assignPermissions"));
    deleteSeparator_ = menu->addSeparator();
    deleteAction_ = menu->addAction(i18n(QStringLiteral("roles.detail.menu.delete")), this, [this] { openDeleteDialog(); });
    deleteAction_->setObjectName(QStringLiteral("delete"));
    // Without a menuResource there is no guard, menuGuard_ stays null and the menu is open to
    // whoever sees the page.
    if (options_.menuResource)
        menuGuard_ = new PermissionGuard(menu_, *options_.menuResource, QStringLiteral("manage"), PermissionGuardMode::hide,
                                         head.toolbar);
    head.toolbar->addTrailing(busy_);
    // When there is a guard, the toolbar gets the guard in place of the button, so renderHead()
    // has to set the visibility of both.
    head.toolbar->addTrailing(menuGuard_ ? menuGuard_ : menu_);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    content_ = new QWidget(scroll);
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setSpacing(16);
    scroll->setWidget(content_);
    column->addWidget(scroll, 1);
    header_ = new CollapsingHeader(scroll, head.bar, nullptr, {kBarExpanded, kBarCollapsed, 0});
    header_->setContent(head.identity, kBarCollapsed);
    // The top margin comes from the header, so the margins can be set only once header_ exists. It
    // leaves 16 pixels between the expanded header and the first card.
    contentLayout_->setContentsMargins(16, header_->contentTop() + 16, 16, options_.bottomMargin);
    header_->keepCollapsible(content_);
}

// An empty identity means the role is not loaded: avatar, code and menu are hidden and the title
// falls back to a general one. The menu is also hidden while an action is loading, so a second
// action cannot be started from it.
void RoleDetailFrame::renderHead(const std::optional<Identity> &identity, bool actionLoading) {
    const bool loaded = identity.has_value();
    busy_->setVisible(actionLoading);
    menu_->setVisible(loaded && !actionLoading);
    if (menuGuard_)
        menuGuard_->setVisible(loaded && !actionLoading && static_cast<PermissionGuard *>(menuGuard_)->isAllowed());
    avatar_->setVisible(loaded);
    code_->setVisible(loaded);
    if (identity) {
        avatar_->setText(identity->initial);
        title_->setText(identity->titleText);
        code_->setText(identity->code);
    } else {
        title_->setText(i18n(QStringLiteral("roles.detail.title")));
    }
}

// Empties only the scrolling column; the header and its menu stay as renderHead() left them.
void RoleDetailFrame::clearContent() { role_detail_parts::clearLayout(contentLayout_); }

void RoleDetailFrame::showLoading() {
    clearContent();
    auto *loading = new QLabel(i18n(QStringLiteral("common.loading")), content_);
    loading->setObjectName(QStringLiteral("roleLoading"));
    loading->setAlignment(Qt::AlignCenter);
    // The stretch factor lets the label take the free height, so its text sits in the middle of
    // the page.
    contentLayout_->addWidget(loading, 1);
}

// `titleKey` is a translation key, while `message` and `retryText` are shown as given. Without a
// title key the panel has only the icon, the message and the button.
void RoleDetailFrame::showError(const QString &message, const std::optional<QString> &titleKey, const QString &retryText) {
    clearContent();
    auto *panel = new QWidget(content_);
    panel->setObjectName(QStringLiteral("roleError"));
    auto *panelColumn = new QVBoxLayout(panel);
    auto *icon = new QLabel(QStringLiteral("⚠"), panel);
    icon->setAlignment(Qt::AlignCenter);
    // This stretch and the one after the button share the spare height, which centres the panel's
    // contents vertically.
    panelColumn->addStretch();
    panelColumn->addWidget(icon);
    if (titleKey) {
        auto *title = new QLabel(i18n(*titleKey), panel);
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(QStringLiteral("QLabel { font-weight: 700; }"));
        panelColumn->addWidget(title);
    }
    auto *text = new QLabel(message, panel);
    text->setObjectName(QStringLiteral("errorMessage"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    auto *retry = new QPushButton(retryText, panel);
    retry->setObjectName(QStringLiteral("retry"));
    // Only asks for a reload. The error panel stays until the content is next replaced, for
    // example by showLoading().
    connect(retry, &QPushButton::clicked, this, [this] { reload(); });
    panelColumn->addWidget(text);
    panelColumn->addWidget(retry, 0, Qt::AlignCenter);
    panelColumn->addStretch();
    contentLayout_->addWidget(panel, 1);
}

// Returns the card without adding it to the page; the caller places it. `column` is an output: it
// is set to the card's layout so the caller can append further rows, such as one from badgeRow(),
// below the description.
QFrame *RoleDetailFrame::infoCard(const QString &name, const QString &code, const std::optional<QString> &description,
                                  QVBoxLayout *&column) {
    auto *frame = card(content_);
    frame->setProperty("cardName", QStringLiteral("info"));
    column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 14, 16, 14);
    column->addWidget(heading(i18n(QStringLiteral("roles.detail.info_card")), frame));
    column->addWidget(divider(frame));
    column->addWidget(infoRow(QStringLiteral("roles.fields.name"), valueLabel(name), frame));
    column->addWidget(infoRow(QStringLiteral("roles.fields.code"), valueLabel(code, true), frame));
    // A missing and an empty description are treated alike: the row is left out instead of showing
    // a label with no value.
    if (description && !description->isEmpty())
        column->addWidget(infoRow(QStringLiteral("roles.fields.description"), valueLabel(*description), frame));
    return frame;
}

QWidget *RoleDetailFrame::badgeRow(const QString &labelKey, QWidget *badge, QWidget *parent) {
    auto *badgeHost = new QWidget;
    auto *row = new QHBoxLayout(badgeHost);
    row->setContentsMargins(0, 0, 0, 0);
    badge->setParent(badgeHost);
    row->addWidget(badge);
    // The stretch takes the rest of the row, so the badge keeps its own width at the leading edge
    // instead of being pulled across the card.
    row->addStretch();
    return infoRow(labelKey, badgeHost, parent);
}

// Builds the card's head and divider only; addTiles() fills in the rest. The caller creates the
// assign button and this method names it, connects it and puts it in the head.
QFrame *RoleDetailFrame::permissionsFrame(int count, QPushButton *assign) {
    const auto &c = roleColors();
    auto *frame = card(content_);
    frame->setProperty("cardName", QStringLiteral("permissions"));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 14, 16, 14);
    auto *title = heading(i18n(QStringLiteral("roles.detail.permissions_card")), nullptr);
    auto *counted = pill(i18n(QStringLiteral("roles.detail.permission_count"), {{QStringLiteral("count"), count}}),
                         c.primaryContainer, c.onPrimaryContainer, 11, nullptr);
    counted->setObjectName(QStringLiteral("permissionCount"));
    assign->setObjectName(QStringLiteral("assignButton"));
    // Opens the same sheet as the menu's assign action, so both ways in behave alike.
    connect(assign, &QPushButton::clicked, this, [this] { detached(openAssignSheet(), options_.log); });
    auto *head = new role_detail_parts::PermissionsHead(title, counted, assign, frame);
    // Like the menu: only who may manage roles changes a role's permissions.
    if (options_.menuResource)
        new PermissionGuard(assign, *options_.menuResource, QStringLiteral("manage"), PermissionGuardMode::hide, head);
    column->addWidget(head);
    column->addWidget(divider(frame));
    return frame;
}

void RoleDetailFrame::addTiles(QFrame *frame, const QList<QWidget *> &tiles) {
    // The cast needs a frame whose layout is a QVBoxLayout, as permissionsFrame() makes it. The
    // tiles land under the divider because they are added to the end of that layout.
    auto *column = static_cast<QVBoxLayout *>(frame->layout());
    // An empty list gets a centred note, and the loop below then has nothing to add.
    if (tiles.isEmpty()) {
        auto *none = new QLabel(i18n(QStringLiteral("roles.detail.no_permissions")), frame);
        none->setObjectName(QStringLiteral("noPermissions"));
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
    }
    for (auto *tile : tiles) column->addWidget(tile);
}

// Builds the name and code fields and returns the pieces, so the caller can add rows to `layout`,
// such as a statusField(), before handing the form to showEditDialog(). The form has no parent
// until then.
RoleDetailFrame::EditForm RoleDetailFrame::editForm(const QString &name, const QString &code) {
    EditForm f;
    f.form = new QWidget;
    f.layout = new QFormLayout(f.form);
    f.name = new QLineEdit(name, f.form);
    f.name->setObjectName(QStringLiteral("nameField"));
    f.nameError = new QLabel(f.form);
    f.nameError->setObjectName(QStringLiteral("nameError"));
    f.nameError->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 11px; }").arg(css(roleColors().error)));
    // Hidden until a submit finds the name empty; it has its own row so that it appears directly
    // under the name field.
    f.nameError->hide();
    f.code = new QLineEdit(code, f.form);
    f.code->setObjectName(QStringLiteral("codeField"));
    f.layout->addRow(i18n(QStringLiteral("roles.fields.name")), f.name);
    f.layout->addRow(QString(), f.nameError);
    f.layout->addRow(i18n(QStringLiteral("roles.fields.code")), f.code);
    return f;
}

QComboBox *RoleDetailFrame::statusField(QWidget *form, const QString &current) {
    auto *status = new QComboBox(form);
    status->setObjectName(QStringLiteral("statusField"));
    // A status the server sent that is neither choice is shown as it is and sent back unchanged.
    if (current != QLatin1String("active") && current != QLatin1String("inactive")) status->addItem(current, current);
    status->addItem(i18n(QStringLiteral("roles.status.active")), QStringLiteral("active"));
    status->addItem(i18n(QStringLiteral("roles.status.inactive")), QStringLiteral("inactive"));
    // Looks up the stored value, not the translated text. The lookup finds an entry for any
    // status: "inactive" is at index 1, while an unknown "archived" was added first and is found
    // at index 0, ahead of the two usual choices.
    status->setCurrentIndex(status->findData(current));
    return status;
}

// Shows the form in a dialog and checks only the name. `onSubmit` receives the trimmed name; the
// other fields have to be read by the callback itself through the form's pointers.
void RoleDetailFrame::showEditDialog(const EditForm &form, std::function<void(const QString &name)> onSubmit) {
    const auto &c = roleColors();
    auto *cancel = role_widgets::textButton(i18n(QStringLiteral("common.cancel")), QStringLiteral("cancel"));
    auto *submit = role_widgets::filledButton(i18n(QStringLiteral("roles.detail.edit.submit")), QStringLiteral("submit"), c.primary,
                                              c.onPrimary);
    auto *content = role_widgets::dialogContent(QStringLiteral("EditRoleDialog"), i18n(QStringLiteral("roles.detail.edit.title")),
                                                form.form, {cancel, submit});
    auto *dialog = ModalSheet::show(this, content, {.kind = ModalSheet::Kind::dialog});
    // Using the dialog as the context object ends the connection when the dialog is destroyed.
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(); });
    connect(submit, &QPushButton::clicked, dialog,
            [dialog, name = form.name, nameError = form.nameError, onSubmit = std::move(onSubmit)] {
                const QString trimmedName = name->text().trimmed();
                // A name of spaces only counts as empty. The early return keeps the dialog open
                // with what was typed, and `onSubmit` is not called.
                if (trimmedName.isEmpty()) {
                    nameError->setText(i18n(QStringLiteral("common.required")));
                    nameError->show();
                    return;
                }
                // Runs before the dialog closes, so the callback can still read the form's other
                // fields.
                onSubmit(trimmedName);
                dialog->closeWith();
            });
}

// Only asks the question; nothing is deleted here, and the caller has to act on the answer through
// the returned sheet. The QPointer turns null once the sheet is destroyed, so check it before use
// after waiting. `wrapMessage` decides whether a long message breaks into lines or widens the
// dialog.
QPointer<ModalSheet> RoleDetailFrame::askDelete(bool wrapMessage) {
    const auto &c = roleColors();
    return showConfirmDialog(
        this, {.objectName = QStringLiteral("DeleteRoleDialog"),
               .title = [](QWidget *parent) { return new QLabel(i18n(QStringLiteral("roles.detail.delete.title")), parent); },
               .message = [wrapMessage](QWidget *parent) {
                   auto *label = new QLabel(i18n(QStringLiteral("roles.detail.delete.message")), parent);
                   label->setWordWrap(wrapMessage);
                   return label;
               },
               .cancelText = i18n(QStringLiteral("common.cancel")),
               .confirmText = i18n(QStringLiteral("roles.detail.delete.confirm")),
               .cancelName = QStringLiteral("deleteCancel"),
               .confirmName = QStringLiteral("deleteConfirm"),
               .confirmColor = c.error,
               .onConfirmColor = c.onError});
}

// After a delete the order matters: the message is shown and deleted() is emitted while the page
// is still in the navigator, and only then is the page removed. Other successes just show the
// message and stay on the page.
void RoleDetailFrame::announceSuccess(const QString &messageKey, bool wasDelete) {
    AppMessage::success(this, i18n(messageKey));
    if (!wasDelete) return;
    Q_EMIT deleted();
    // A frame shown outside a navigator finds none and stays where it is; deleted() has still told
    // its listeners.
    if (auto *navigator = Navigator::of(this)) navigator->removePage(this);
}

// Takes finished text, unlike announceSuccess(), which takes a translation key.
void RoleDetailFrame::announceError(const QString &message) { AppMessage::error(this, message); }

#include "moc_role_detail_frame.cpp"
