#include "feature/store_management/presentation/store_admin_role_detail_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/modal_sheet.h"
#include "feature/store_management/presentation/store_admin_permission_catalog.h"
#include "shared/collapsing_header.h"
#include "shared/header_toolbar.h"
#include "shared/role_detail_parts.h"
#include "shared/role_widgets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace store_management {

using role_detail_parts::card;
using role_detail_parts::divider;
using role_detail_parts::heading;
using role_detail_parts::infoRow;
using role_detail_parts::PermissionsHead;
using role_detail_parts::valueLabel;
using role_widgets::css;
using role_widgets::pill;
using role_widgets::roleColors;

namespace store_role_page {

constexpr const char *kRolePageLog = "[StoreAdminRoleDetailPage]";

QString roleInitial(const AdminStoreRole &role) {
    return role.name.isEmpty() ? QStringLiteral("?") : role.name.left(1).toUpper();
}

QWidget *ceilingBanner(QWidget *parent) {
    const auto &c = roleColors();
    auto *banner = new QFrame(parent);
    banner->setObjectName(QStringLiteral("ceilingBanner"));
    banner->setStyleSheet(QStringLiteral("QFrame#ceilingBanner { background: %1; border-radius: 12px; }"
                                         " QFrame#ceilingBanner QLabel { color: %2; }")
                              .arg(css(c.tertiaryContainer), css(c.onTertiaryContainer)));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(14, 12, 14, 12);
    row->addWidget(new QLabel(QStringLiteral("🛡"), banner), 0, Qt::AlignTop);
    auto *text = new QLabel(i18n(QStringLiteral("store_management.roles.ceiling_note")), banner);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    return banner;
}

} // namespace store_role_page

using namespace store_role_page;

static std::shared_ptr<StoreAdminRoleDetailCubit> locatorRoleCubit() {
    return std::make_shared<StoreAdminRoleDetailCubit>(sl.get<StoreManagementRepository>());
}

StoreAdminRoleDetailPage::StoreAdminRoleDetailPage(AdminStore store, QString roleId, bool openPermissions, QWidget *parent)
    : StoreAdminRoleDetailPage(std::move(store), std::move(roleId), openPermissions, locatorRoleCubit(), parent) {}

StoreAdminRoleDetailPage::StoreAdminRoleDetailPage(AdminStore store, QString roleId, bool openPermissions,
                                                   std::shared_ptr<StoreAdminRoleDetailCubit> cubit, QWidget *parent)
    : QWidget(parent), store_(std::move(store)), roleId_(std::move(roleId)), openPermissions_(openPermissions),
      cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("StoreAdminRoleDetailPage"));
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
    title_->setMaximumHeight(56);  // two lines at most
    busy_ = new QLabel(QStringLiteral("…"), toolbar);
    busy_->setObjectName(QStringLiteral("actionBusy"));
    menu_ = toolbar->makeMenuButton(QStringLiteral("roleMenu"));
    auto *menu = menu_->menu();
    menu->addAction(i18n(QStringLiteral("roles.detail.menu.edit")), this, [this] { openEditDialog(); })
        ->setObjectName(QStringLiteral("edit"));
    menu->addAction(i18n(QStringLiteral("roles.detail.menu.assign_permissions")), this,
                    [this] { detached(openAssignSheet(), kRolePageLog); })
        ->setObjectName(QStringLiteral("assignPermissions"));
    deleteSeparator_ = menu->addSeparator();
    deleteAction_ = menu->addAction(i18n(QStringLiteral("roles.detail.menu.delete")), this, [this] { openDeleteDialog(); });
    deleteAction_->setObjectName(QStringLiteral("delete"));
    toolbar->addTrailing(busy_);
    toolbar->addTrailing(menu_);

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
    contentLayout_->setContentsMargins(16, header_->contentTop() + 16, 16, 40);
    header_->keepCollapsible(content_);

    cubit_->listen(this, [this](const auto &, const auto &now) {
        render(now);
        react(now);
    });
    render(cubit_->state());
    detached(cubit_->load(roleId_, store_.id), kRolePageLog);
}

StoreAdminRoleDetailPage::~StoreAdminRoleDetailPage() { cubit_->close(); }

void StoreAdminRoleDetailPage::render(const StoreAdminRoleDetailState &state) {
    const auto *data = roleDataOf(state);
    const bool actionLoading = std::holds_alternative<StoreAdminRoleDetailActionLoading>(state);
    busy_->setVisible(actionLoading);
    menu_->setVisible(data && !actionLoading);
    avatar_->setVisible(data);
    code_->setVisible(data);
    if (data) {
        avatar_->setText(roleInitial(data->role));
        const QFontMetrics metrics(title_->font());
        title_->setText(metrics.elidedText(data->role.name, Qt::ElideRight, std::max(200, title_->width()) * 2));
        code_->setText(data->role.code);
        deleteAction_->setVisible(!data->role.isProvisionedAdmin);
        deleteSeparator_->setVisible(!data->role.isProvisionedAdmin);
    } else {
        title_->setText(i18n(QStringLiteral("roles.detail.title")));
    }

    role_detail_parts::clearLayout(contentLayout_);
    if (std::holds_alternative<StoreAdminRoleDetailLoading>(state)) {
        auto *loading = new QLabel(i18n(QStringLiteral("common.loading")), content_);
        loading->setObjectName(QStringLiteral("roleLoading"));
        loading->setAlignment(Qt::AlignCenter);
        contentLayout_->addWidget(loading, 1);
    } else if (const auto *error = std::get_if<StoreAdminRoleDetailError>(&state)) {
        auto *panel = new QWidget(content_);
        panel->setObjectName(QStringLiteral("roleError"));
        auto *panelColumn = new QVBoxLayout(panel);
        auto *icon = new QLabel(QStringLiteral("⚠"), panel);
        icon->setAlignment(Qt::AlignCenter);
        auto *titleLabel = new QLabel(i18n(QStringLiteral("roles.list.error_title")), panel);
        titleLabel->setAlignment(Qt::AlignCenter);
        titleLabel->setStyleSheet(QStringLiteral("QLabel { font-weight: 700; }"));
        auto *message = new QLabel(error->message, panel);
        message->setObjectName(QStringLiteral("errorMessage"));
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        auto *retry = new QPushButton(i18n(QStringLiteral("common.retry")), panel);
        retry->setObjectName(QStringLiteral("retry"));
        connect(retry, &QPushButton::clicked, this, [this] { detached(cubit_->load(roleId_, store_.id), kRolePageLog); });
        panelColumn->addStretch();
        panelColumn->addWidget(icon);
        panelColumn->addWidget(titleLabel);
        panelColumn->addWidget(message);
        panelColumn->addWidget(retry, 0, Qt::AlignCenter);
        panelColumn->addStretch();
        contentLayout_->addWidget(panel, 1);
    } else if (data) {
        if (data->role.isProvisionedAdmin) contentLayout_->addWidget(ceilingBanner(content_));
        contentLayout_->addWidget(infoCard(data->role));
        contentLayout_->addWidget(permissionsCard(*data));
        contentLayout_->addStretch();
    }
}

QWidget *StoreAdminRoleDetailPage::infoCard(const AdminStoreRole &role) {
    const auto &c = roleColors();
    auto *frame = card(content_);
    frame->setProperty("cardName", QStringLiteral("info"));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 14, 16, 14);
    column->addWidget(heading(i18n(QStringLiteral("roles.detail.info_card")), frame));
    column->addWidget(divider(frame));
    column->addWidget(infoRow(QStringLiteral("roles.fields.name"), valueLabel(role.name), frame));
    column->addWidget(infoRow(QStringLiteral("roles.fields.code"), valueLabel(role.code, true), frame));
    if (role.description && !role.description->isEmpty())
        column->addWidget(infoRow(QStringLiteral("roles.fields.description"), valueLabel(*role.description), frame));
    const bool active = role.status.toLower() == QLatin1String("active");
    auto *badgeHost = new QWidget;
    auto *badgeRow = new QHBoxLayout(badgeHost);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    auto *badge = pill(i18n(active ? QStringLiteral("roles.status.active") : QStringLiteral("roles.status.inactive")),
                       active ? QColor(0xe8f5e9) : c.surfaceContainerHigh, active ? QColor(0x2e7d32) : c.onSurfaceVariant, 11,
                       badgeHost);
    badge->setObjectName(QStringLiteral("statusBadge"));
    badgeRow->addWidget(badge);
    badgeRow->addStretch();
    column->addWidget(infoRow(QStringLiteral("roles.fields.status"), badgeHost, frame));
    return frame;
}

QWidget *StoreAdminRoleDetailPage::permissionsCard(const StoreAdminRoleDetailData &data) {
    const auto &c = roleColors();
    auto *frame = card(content_);
    frame->setProperty("cardName", QStringLiteral("permissions"));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 14, 16, 14);
    auto *title = heading(i18n(QStringLiteral("roles.detail.permissions_card")), nullptr);
    auto *count = pill(i18n(QStringLiteral("roles.detail.permission_count"), {{QStringLiteral("count"), data.permissions.size()}}),
                       c.primaryContainer, c.onPrimaryContainer, 11, nullptr);
    count->setObjectName(QStringLiteral("permissionCount"));
    auto *assign = new QPushButton(i18n(QStringLiteral("roles.detail.menu.assign_permissions")));
    assign->setObjectName(QStringLiteral("assignButton"));
    assign->setProperty("variant", QStringLiteral("outlined"));
    // The head gives it 36 pixels: Khmer marks above and below need the room the padding would take.
    assign->setStyleSheet(QStringLiteral("QPushButton { padding: 2px 16px; }"));
    connect(assign, &QPushButton::clicked, this, [this] { detached(openAssignSheet(), kRolePageLog); });
    column->addWidget(new PermissionsHead(title, count, assign, frame));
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

void StoreAdminRoleDetailPage::react(const StoreAdminRoleDetailState &state) {
    if (std::holds_alternative<StoreAdminRoleDetailLoaded>(state)) {
        if (!openPermissions_ || autoOpened_) return;
        autoOpened_ = true;
        QPointer<StoreAdminRoleDetailPage> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) detached(self->openAssignSheet(), kRolePageLog);
        });
    } else if (const auto *success = std::get_if<StoreAdminRoleDetailActionSuccess>(&state)) {
        AppMessage::success(this, i18n(success->message));
        if (success->message == QLatin1String("roles.detail.delete.success")) {
            Q_EMIT deleted();
            if (auto *navigator = Navigator::of(this)) navigator->removePage(this);
        }
    } else if (const auto *error = std::get_if<StoreAdminRoleDetailActionError>(&state)) {
        AppMessage::error(this, error->message);
    }
}

QStringList StoreAdminRoleDetailPage::initialSelection() const {
    // Every state that carries the role starts the sheet from its current permissions.
    QStringList current;
    if (const auto *data = roleDataOf(cubit_->state()))
        for (const auto &p : data->permissions) current << p.id;
    return current;
}

QCoro::Task<> StoreAdminRoleDetailPage::openAssignSheet() {
    QPointer<StoreAdminRoleDetailPage> self(this);
    auto showing = AdminAssignPermissionsSheet::show(this, initialSelection());
    const auto chosen = co_await std::move(showing);
    if (!self || !chosen) co_return;
    auto cubit = cubit_;
    auto assigning = cubit->assignPermissions(store_.id, roleId_, *chosen);
    co_await std::move(assigning);
}

void StoreAdminRoleDetailPage::openEditDialog() {
    const auto *data = roleDataOf(cubit_->state());
    if (!data) return;
    const AdminStoreRole role = data->role;
    const auto &c = roleColors();
    auto *form = new QWidget;
    auto *layout = new QFormLayout(form);
    auto *name = new QLineEdit(role.name, form);
    name->setObjectName(QStringLiteral("nameField"));
    auto *nameError = new QLabel(form);
    nameError->setObjectName(QStringLiteral("nameError"));
    nameError->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 11px; }").arg(css(c.error)));
    nameError->hide();
    auto *code = new QLineEdit(role.code, form);
    code->setObjectName(QStringLiteral("codeField"));
    auto *description = new QPlainTextEdit(role.description.value_or(QString()), form);
    description->setObjectName(QStringLiteral("descriptionField"));
    description->setFixedHeight(QFontMetrics(description->font()).lineSpacing() * 2 + 16);
    auto *status = new QComboBox(form);
    status->setObjectName(QStringLiteral("statusField"));
    // A status the server sent that is neither choice is shown as it is and sent back unchanged.
    if (role.status != QLatin1String("active") && role.status != QLatin1String("inactive")) status->addItem(role.status, role.status);
    status->addItem(i18n(QStringLiteral("roles.status.active")), QStringLiteral("active"));
    status->addItem(i18n(QStringLiteral("roles.status.inactive")), QStringLiteral("inactive"));
    status->setCurrentIndex(status->findData(role.status));
    layout->addRow(i18n(QStringLiteral("roles.fields.name")), name);
    layout->addRow(QString(), nameError);
    layout->addRow(i18n(QStringLiteral("roles.fields.code")), code);
    if (role.isProvisionedAdmin) {
        code->setReadOnly(true);
        code->addAction(new QAction(QStringLiteral("🔒"), code), QLineEdit::TrailingPosition);
        auto *locked = new QLabel(i18n(QStringLiteral("store_management.roles.code_locked")), form);
        locked->setObjectName(QStringLiteral("codeLocked"));
        locked->setWordWrap(true);
        locked->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 11px; }").arg(css(c.onSurfaceVariant)));
        layout->addRow(QString(), locked);
    }
    layout->addRow(i18n(QStringLiteral("roles.fields.description")), description);
    layout->addRow(i18n(QStringLiteral("roles.fields.status")), status);
    auto *cancel = role_widgets::textButton(i18n(QStringLiteral("common.cancel")), QStringLiteral("cancel"));
    auto *submit = role_widgets::filledButton(i18n(QStringLiteral("roles.detail.edit.submit")), QStringLiteral("submit"), c.primary,
                                              c.onPrimary);
    auto *content = role_widgets::dialogContent(QStringLiteral("EditRoleDialog"), i18n(QStringLiteral("roles.detail.edit.title")),
                                                form, {cancel, submit});
    auto *dialog = ModalSheet::show(this, content, {.kind = ModalSheet::Kind::dialog});
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(); });
    auto cubit = cubit_;
    const QString storeId = store_.id, roleId = roleId_;
    connect(submit, &QPushButton::clicked, dialog, [cubit, storeId, roleId, dialog, name, nameError, code, description, status] {
        const QString trimmedName = name->text().trimmed();
        if (trimmedName.isEmpty()) {
            nameError->setText(i18n(QStringLiteral("common.required")));
            nameError->show();
            return;
        }
        const QString trimmedCode = code->text().trimmed();
        const QString trimmedDescription = description->toPlainText().trimmed();
        detached(cubit->updateRole(storeId, roleId, trimmedName, trimmedCode.isEmpty() ? std::nullopt : std::optional(trimmedCode),
                                   trimmedDescription.isEmpty() ? std::nullopt : std::optional(trimmedDescription),
                                   status->currentData().toString()),
                 kRolePageLog);
        dialog->closeWith();
    });
}

void StoreAdminRoleDetailPage::openDeleteDialog() {
    const auto &c = roleColors();
    QPointer<ModalSheet> dialog = showConfirmDialog(
        this, {.objectName = QStringLiteral("DeleteRoleDialog"),
               .title = [](QWidget *parent) { return new QLabel(i18n(QStringLiteral("roles.detail.delete.title")), parent); },
               .message = [](QWidget *parent) {
                   auto *label = new QLabel(i18n(QStringLiteral("roles.detail.delete.message")), parent);
                   label->setWordWrap(true);
                   return label;
               },
               .cancelText = i18n(QStringLiteral("common.cancel")),
               .confirmText = i18n(QStringLiteral("roles.detail.delete.confirm")),
               .cancelName = QStringLiteral("deleteCancel"),
               .confirmName = QStringLiteral("deleteConfirm"),
               .confirmColor = c.error,
               .onConfirmColor = c.onError});
    if (!dialog) return;
    QPointer<StoreAdminRoleDetailPage> self(this);
    connect(dialog, &ModalSheet::closed, this, [self](const QVariant &answer) {
        if (!self || !answer.toBool()) return;
        detached(self->cubit_->deleteRole(self->store_.id, self->roleId_), kRolePageLog);
    });
}

} // namespace store_management

#include "moc_store_admin_role_detail_page.cpp"
