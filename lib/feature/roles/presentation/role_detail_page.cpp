#include "feature/roles/presentation/role_detail_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/permission_guard.h"
#include "feature/roles/presentation/role_widgets.h"
#include "shared/assign_permissions_sheet.h"
#include "shared/collapsing_header.h"
#include "shared/role_detail_parts.h"
#include "shared/header_toolbar.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace roles {

using role_detail_parts::card;
using role_detail_parts::divider;
using role_detail_parts::heading;
using role_detail_parts::infoRow;
using role_detail_parts::PermissionsHead;
using role_detail_parts::valueLabel;

RoleDetailPage::RoleDetailPage(QString roleId, QWidget *parent)
    : RoleDetailPage(std::move(roleId), std::make_shared<RoleDetailCubit>(sl.get<RolesRepository>()), parent) {}

RoleDetailPage::RoleDetailPage(QString roleId, std::shared_ptr<RoleDetailCubit> cubit, QWidget *parent)
    : QWidget(parent), roleId_(std::move(roleId)), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("RoleDetailPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header collapses to its bar as the page scrolls: the back control and the actions stay,
    // the role's avatar, name and code slide away under them.
    const auto head = role_detail_parts::roleHeader(this, kBarCollapsed);
    auto *bar = head.bar;
    auto *toolbar = head.toolbar;
    auto *identity = head.identity;
    avatar_ = head.avatar;
    title_ = head.title;
    code_ = head.code;
    busy_ = new QLabel(QStringLiteral("…"), toolbar);
    busy_->setObjectName(QStringLiteral("actionBusy"));
    menu_ = toolbar->makeMenuButton(QStringLiteral("roleMenu"));
    auto *menu = menu_->menu();
    menu->addAction(i18n(QStringLiteral("roles.detail.menu.edit")), this, [this] { openEditDialog(); })
        ->setObjectName(QStringLiteral("edit"));
    menu->addAction(i18n(QStringLiteral("roles.detail.menu.assign_permissions")), this,
                    [this] { detached(openAssignSheet(), "[RoleDetailPage]"); })
        ->setObjectName(QStringLiteral("assignPermissions"));
    menu->addSeparator();
    menu->addAction(i18n(QStringLiteral("roles.detail.menu.delete")), this, [this] { openDeleteDialog(); })
        ->setObjectName(QStringLiteral("delete"));
    menuGuard_ = new PermissionGuard(menu_, QStringLiteral("role"), QStringLiteral("manage"), PermissionGuardMode::hide, toolbar);
    toolbar->addTrailing(busy_);
    toolbar->addTrailing(menuGuard_);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    content_ = new QWidget(scroll);
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setSpacing(16);
    scroll->setWidget(content_);
    column->addWidget(scroll, 1);
    header_ = new CollapsingHeader(scroll, bar, nullptr, {kBarExpanded, kBarCollapsed, 0});
    header_->setContent(identity, kBarCollapsed);
    contentLayout_->setContentsMargins(16, header_->contentTop() + 16, 16, 120);
    header_->keepCollapsible(content_);

    cubit_->listen(this, [this](const auto &, const auto &now) {
        render(now);
        react(now);
    });
    render(cubit_->state());
    detached(cubit_->load(roleId_), "[RoleDetailPage]");
}

RoleDetailPage::~RoleDetailPage() { cubit_->close(); }

void RoleDetailPage::render(const RoleDetailState &state) {
    const RoleDetailData *data = dataOf(state);
    const bool actionLoading = std::holds_alternative<RoleDetailActionLoading>(state);
    busy_->setVisible(actionLoading);
    menu_->setVisible(data && !actionLoading);
    menuGuard_->setVisible(data && !actionLoading && static_cast<PermissionGuard *>(menuGuard_)->isAllowed());
    avatar_->setVisible(data);
    code_->setVisible(data);
    if (data) {
        avatar_->setText(data->role.initial());
        title_->setText(data->role.name);
        code_->setText(data->role.code);
    } else {
        title_->setText(i18n(QStringLiteral("roles.detail.title")));
    }

    role_detail_parts::clearLayout(contentLayout_);
    if (std::holds_alternative<RoleDetailLoading>(state)) {
        auto *loading = new QLabel(i18n(QStringLiteral("common.loading")), content_);
        loading->setObjectName(QStringLiteral("roleLoading"));
        loading->setAlignment(Qt::AlignCenter);
        contentLayout_->addWidget(loading, 1);
    } else if (const auto *error = std::get_if<RoleDetailError>(&state)) {
        auto *panel = new QWidget(content_);
        panel->setObjectName(QStringLiteral("roleError"));
        auto *panelColumn = new QVBoxLayout(panel);
        auto *icon = new QLabel(QStringLiteral("⚠"), panel);
        icon->setAlignment(Qt::AlignCenter);
        auto *message = new QLabel(error->message, panel);
        message->setObjectName(QStringLiteral("errorMessage"));
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        auto *retry = new QPushButton(QStringLiteral("⟳ ") + i18n(QStringLiteral("common.retry")), panel);
        retry->setObjectName(QStringLiteral("retry"));
        connect(retry, &QPushButton::clicked, this, [this] { detached(cubit_->load(roleId_), "[RoleDetailPage]"); });
        panelColumn->addStretch();
        panelColumn->addWidget(icon);
        panelColumn->addWidget(message);
        panelColumn->addWidget(retry, 0, Qt::AlignCenter);
        panelColumn->addStretch();
        contentLayout_->addWidget(panel, 1);
    } else if (data) {
        contentLayout_->addWidget(infoCard(data->role));
        contentLayout_->addWidget(permissionsCard(*data));
        contentLayout_->addStretch();
    }
}

QWidget *RoleDetailPage::infoCard(const Role &role) {
    auto *frame = card(content_);
    frame->setObjectName(QStringLiteral("card"));
    frame->setProperty("cardName", QStringLiteral("info"));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 14, 16, 14);
    column->addWidget(heading(i18n(QStringLiteral("roles.detail.info_card")), frame));
    column->addWidget(divider(frame));
    column->addWidget(infoRow(QStringLiteral("roles.fields.name"), valueLabel(role.name), frame));
    column->addWidget(infoRow(QStringLiteral("roles.fields.code"), valueLabel(role.code, true), frame));
    if (role.description && !role.description->isEmpty())
        column->addWidget(infoRow(QStringLiteral("roles.fields.description"), valueLabel(*role.description), frame));
    auto *badgeHost = new QWidget;
    auto *badgeRow = new QHBoxLayout(badgeHost);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->addWidget(new RoleStatusBadge(role.status, false, badgeHost));
    badgeRow->addStretch();
    column->addWidget(infoRow(QStringLiteral("roles.fields.status"), badgeHost, frame));
    if (role.createdAt)
        column->addWidget(infoRow(QStringLiteral("store_users.detail.contact.joined"),
                                  valueLabel(QLocale(QLocale::English).toString(role.createdAt->date(), QStringLiteral("dd MMM yyyy"))),
                                  frame));
    return frame;
}

QWidget *RoleDetailPage::permissionsCard(const RoleDetailData &data) {
    const auto &c = roleColors();
    auto *frame = card(content_);
    frame->setProperty("cardName", QStringLiteral("permissions"));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 14, 16, 14);
    auto *title = heading(i18n(QStringLiteral("roles.detail.permissions_card")), nullptr);
    auto *count = pill(i18n(QStringLiteral("roles.detail.permission_count"), {{QStringLiteral("count"), data.permissions.size()}}),
                       c.primaryContainer, c.onPrimaryContainer, 11, nullptr);
    count->setObjectName(QStringLiteral("permissionCount"));
    auto *assign = new QPushButton(QStringLiteral("✎ ") + i18n(QStringLiteral("roles.detail.menu.assign_permissions")));
    assign->setObjectName(QStringLiteral("assignButton"));
    connect(assign, &QPushButton::clicked, this, [this] { detached(openAssignSheet(), "[RoleDetailPage]"); });
    auto *head = new PermissionsHead(title, count, assign, frame);
    // Like the menu: only who may manage roles changes a role's permissions.
    new PermissionGuard(assign, QStringLiteral("role"), QStringLiteral("manage"), PermissionGuardMode::hide, head);
    column->addWidget(head);
    column->addWidget(divider(frame));
    if (data.groups.isEmpty()) {
        auto *none = new QLabel(i18n(QStringLiteral("roles.detail.no_permissions")), frame);
        none->setObjectName(QStringLiteral("noPermissions"));
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
    }
    for (const auto &group : data.groups) column->addWidget(role_detail_parts::groupTile(group, frame));
    return frame;
}

void RoleDetailPage::react(const RoleDetailState &state) {
    if (const auto *success = std::get_if<RoleDetailActionSuccess>(&state)) {
        AppMessage::success(this, i18n(success->messageKey));
        if (success->messageKey.contains(QLatin1String("delete"))) {
            Q_EMIT deleted();
            if (auto *navigator = Navigator::of(this)) navigator->removePage(this);
        }
    } else if (const auto *error = std::get_if<RoleDetailActionError>(&state)) {
        AppMessage::error(this, error->message);
    }
}

QCoro::Task<> RoleDetailPage::openAssignSheet() {
    QPointer<RoleDetailPage> self(this);
    QStringList current;
    if (const auto *data = dataOf(cubit_->state()))
        for (const auto &p : data->permissions) current << p.id;
    auto showing = AssignPermissionsSheet::show(this, current);
    const auto chosen = co_await std::move(showing);
    if (!self || !chosen) co_return;
    auto assigning = cubit_->assignPermissions(roleId_, *chosen);
    co_await std::move(assigning);
}

void RoleDetailPage::openEditDialog() {
    const auto *data = dataOf(cubit_->state());
    if (!data) return;
    const Role role = data->role;
    auto *form = new QWidget;
    auto *layout = new QFormLayout(form);
    auto *name = new QLineEdit(role.name, form);
    name->setObjectName(QStringLiteral("nameField"));
    auto *nameError = new QLabel(form);
    nameError->setObjectName(QStringLiteral("nameError"));
    nameError->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 11px; }").arg(css(roleColors().error)));
    nameError->hide();
    auto *code = new QLineEdit(role.code, form);
    code->setObjectName(QStringLiteral("codeField"));
    auto *description = new QLineEdit(role.description.value_or(QString()), form);
    description->setObjectName(QStringLiteral("descriptionField"));
    auto *status = new QComboBox(form);
    status->setObjectName(QStringLiteral("statusField"));
    status->addItem(i18n(QStringLiteral("roles.status.active")), QStringLiteral("active"));
    status->addItem(i18n(QStringLiteral("roles.status.inactive")), QStringLiteral("inactive"));
    status->setCurrentIndex(role.status == RoleStatus::active ? 0 : 1);
    layout->addRow(i18n(QStringLiteral("roles.fields.name")), name);
    layout->addRow(QString(), nameError);
    layout->addRow(i18n(QStringLiteral("roles.fields.code")), code);
    layout->addRow(i18n(QStringLiteral("roles.fields.description")), description);
    layout->addRow(i18n(QStringLiteral("roles.fields.status")), status);
    connect(name, &QLineEdit::returnPressed, code, qOverload<>(&QWidget::setFocus));
    auto *cancel = textButton(i18n(QStringLiteral("common.cancel")), QStringLiteral("cancel"));
    auto *submit = filledButton(i18n(QStringLiteral("roles.detail.edit.submit")), QStringLiteral("submit"), roleColors().primary,
                                roleColors().onPrimary);
    auto *content = dialogContent(QStringLiteral("EditRoleDialog"), i18n(QStringLiteral("roles.detail.edit.title")), form,
                                  {cancel, submit});
    auto *dialog = ModalSheet::show(this, content, {.kind = ModalSheet::Kind::dialog});
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(); });
    connect(submit, &QPushButton::clicked, dialog, [this, dialog, name, nameError, code, description, status] {
        const QString trimmedName = name->text().trimmed();
        if (trimmedName.isEmpty()) {
            nameError->setText(i18n(QStringLiteral("common.required")));
            nameError->show();
            return;
        }
        const QString trimmedCode = code->text().trimmed();
        const QString trimmedDescription = description->text().trimmed();
        detached(cubit_->updateRole(roleId_, trimmedCode.isEmpty() ? std::nullopt : std::optional(trimmedCode),
                                    trimmedDescription.isEmpty() ? std::nullopt : std::optional(trimmedDescription),
                                    trimmedName, status->currentData().toString()),
                 "[RoleDetailPage]");
        dialog->closeWith();
    });
}

void RoleDetailPage::openDeleteDialog() {
    const auto &c = roleColors();
    QPointer<ModalSheet> dialog = showConfirmDialog(
        this, {.objectName = QStringLiteral("DeleteRoleDialog"),
               .title = [](QWidget *parent) { return new QLabel(i18n(QStringLiteral("roles.detail.delete.title")), parent); },
               .message = [](QWidget *parent) { return new QLabel(i18n(QStringLiteral("roles.detail.delete.message")), parent); },
               .cancelText = i18n(QStringLiteral("common.cancel")),
               .confirmText = i18n(QStringLiteral("roles.detail.delete.confirm")),
               .cancelName = QStringLiteral("deleteCancel"),
               .confirmName = QStringLiteral("deleteConfirm"),
               .confirmColor = c.error,
               .onConfirmColor = c.onError});
    if (!dialog) return;
    QPointer<RoleDetailPage> self(this);
    connect(dialog, &ModalSheet::closed, this, [self](const QVariant &answer) {
        if (!self || !answer.toBool()) return;
        detached(self->cubit_->deleteRole(self->roleId_), "[RoleDetailPage]");
    });
}

} // namespace roles

#include "moc_role_detail_page.cpp"
