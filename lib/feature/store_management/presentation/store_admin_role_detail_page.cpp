/*
 * Shows one store role and turns the user's choices into calls on the role cubit. Each state the
 * cubit emits goes through render, which redraws the head and the content, and then through react,
 * which handles one-time effects such as messages and the automatic opening of the assign sheet.
 * The sheet and the dialogs change nothing on the page themselves: they start a cubit action, and
 * its states bring the result back through the same listener. The constructor draws the current
 * state and then starts the first load.
 */
#include "feature/store_management/presentation/store_admin_role_detail_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/modal_sheet.h"
#include "feature/store_management/presentation/store_admin_permission_catalog.h"
#include "shared/role_widgets.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace store_management {

using role_widgets::css;
using role_widgets::pill;
using role_widgets::roleColors;

namespace store_role_page {

constexpr const char *kRolePageLog = "[StoreAdminRoleDetailPage]";

// The letter for the head: "manager" gives "M", and an empty name gives "?".
QString roleInitial(const AdminStoreRole &role) {
    return role.name.isEmpty() ? QStringLiteral("?") : role.name.left(1).toUpper();
}

QWidget *ceilingBanner(QWidget *parent) {
    const auto &c = roleColors();
    auto *banner = new QFrame(parent);
    banner->setObjectName(QStringLiteral("ceilingBanner"));
    // The object name in the selector keeps the background on the banner itself. QLabel derives
    // from QFrame, so a plain QFrame rule would paint the two labels as rounded boxes too.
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

// Makes a new cubit for each page over the repository from the service locator; pages must not
// share one, since a page closes its cubit when it is destroyed.
static std::shared_ptr<StoreAdminRoleDetailCubit> locatorRoleCubit() {
    return std::make_shared<StoreAdminRoleDetailCubit>(sl.get<StoreManagementRepository>());
}

StoreAdminRoleDetailPage::StoreAdminRoleDetailPage(AdminStore store, QString roleId, bool openPermissions, QWidget *parent)
    : StoreAdminRoleDetailPage(std::move(store), std::move(roleId), openPermissions, locatorRoleCubit(), parent) {}

// The page takes charge of the cubit it is given: the destructor closes it, so a caller that keeps
// its own pointer cannot go on using it as a live one afterwards.
StoreAdminRoleDetailPage::StoreAdminRoleDetailPage(AdminStore store, QString roleId, bool openPermissions,
                                                   std::shared_ptr<StoreAdminRoleDetailCubit> cubit, QWidget *parent)
    : RoleDetailFrame({.log = kRolePageLog, .bottomMargin = 40, .menuResource = std::nullopt}, parent), store_(std::move(store)),
      roleId_(std::move(roleId)), openPermissions_(openPermissions), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("StoreAdminRoleDetailPage"));
    titleLabel()->setMaximumHeight(56);  // two lines at most
    // Render comes first, so that a message or the sheet from react appears over content that
    // already matches the new state.
    cubit_->listen(this, [this](const auto &, const auto &now) {
        render(now);
        react(now);
    });
    render(cubit_->state());
    // A virtual call in a constructor reaches this class's own override, which is the one wanted
    // here. The members and the listener are in place by now, so the states of the load are drawn.
    reload();
}

// A request still running holds the cubit through keepAlive and may finish later than the page;
// closing marks the cubit as finished for it.
StoreAdminRoleDetailPage::~StoreAdminRoleDetailPage() { cubit_->close(); }

void StoreAdminRoleDetailPage::reload() { detached(cubit_->load(roleId_, store_.id), kRolePageLog); }

// Rebuilds the content from nothing for each state instead of patching it. During an action the
// state still has data, so the cards stay and the head alone shows the work.
void StoreAdminRoleDetailPage::render(const StoreAdminRoleDetailState &state) {
    const auto *data = roleDataOf(state);
    std::optional<Identity> identity;
    if (data) {
        // The title has room for two lines, so the name is cut at twice the label's width. The
        // floor of 200 covers a label that is still narrow: a width of 120 gives 400 pixels, a
        // width of 300 gives 600.
        const QFontMetrics metrics(titleLabel()->font());
        identity = Identity{roleInitial(data->role),
                            metrics.elidedText(data->role.name, Qt::ElideRight, std::max(200, titleLabel()->width()) * 2),
                            data->role.code};
        // The provisioned administrator role cannot be deleted from here; the separator goes with
        // the action so that no stray line stays in the menu.
        deleteAction()->setVisible(!data->role.isProvisionedAdmin);
        deleteSeparator()->setVisible(!data->role.isProvisionedAdmin);
    }
    renderHead(identity, std::holds_alternative<StoreAdminRoleDetailActionLoading>(state));

    if (std::holds_alternative<StoreAdminRoleDetailLoading>(state)) {
        showLoading();
    } else if (const auto *error = std::get_if<StoreAdminRoleDetailError>(&state)) {
        showError(error->message, QStringLiteral("roles.list.error_title"), i18n(QStringLiteral("common.retry")));
    } else {
        clearContent();
        // The initial state has no role and leaves the content empty.
        if (!data) return;
        if (data->role.isProvisionedAdmin) contentLayout()->addWidget(ceilingBanner(content()));
        contentLayout()->addWidget(infoCard(data->role));
        auto *assign = new QPushButton(i18n(QStringLiteral("roles.detail.menu.assign_permissions")));
        assign->setProperty("variant", QStringLiteral("outlined"));
        // The head gives it 36 pixels: Khmer marks above and below need the room the padding would take.
        assign->setStyleSheet(QStringLiteral("QPushButton { padding: 2px 16px; }"));
        contentLayout()->addWidget(permissionsCard(*data, assign));
        contentLayout()->addStretch();
    }
}

QWidget *StoreAdminRoleDetailPage::infoCard(const AdminStoreRole &role) {
    const auto &c = roleColors();
    QVBoxLayout *column = nullptr;
    QFrame *frame = RoleDetailFrame::infoCard(role.name, role.code, role.description, column);
    // Compared without regard to case: "ACTIVE" counts as active, while any other word, such as
    // "suspended", gets the inactive badge.
    const bool active = role.status.toLower() == QLatin1String("active");
    auto *badge = pill(i18n(active ? QStringLiteral("roles.status.active") : QStringLiteral("roles.status.inactive")),
                       active ? QColor(0xe8f5e9) : c.surfaceContainerHigh, active ? QColor(0x2e7d32) : c.onSurfaceVariant, 11);
    badge->setObjectName(QStringLiteral("statusBadge"));
    column->addWidget(badgeRow(QStringLiteral("roles.fields.status"), badge, frame));
    return frame;
}

void StoreAdminRoleDetailPage::react(const StoreAdminRoleDetailState &state) {
    if (std::holds_alternative<StoreAdminRoleDetailLoaded>(state)) {
        // The sheet opens by itself once per page, after the first good load. The flag is set
        // before the timer fires, so another load in between cannot queue a second sheet.
        if (!openPermissions_ || autoOpened_) return;
        autoOpened_ = true;
        QPointer<StoreAdminRoleDetailPage> self(this);
        // Waits for the next turn of the event loop, so the sheet opens after the cubit has
        // finished delivering this state.
        QTimer::singleShot(0, this, [self] {
            if (self) detached(self->openAssignSheet(), kRolePageLog);
        });
    } else if (const auto *success = std::get_if<StoreAdminRoleDetailActionSuccess>(&state)) {
        // The flag is true for a deletion alone, recognised by the key that deleteRole emits.
        announceSuccess(success->message, success->message == QLatin1String("roles.detail.delete.success"));
    } else if (const auto *error = std::get_if<StoreAdminRoleDetailActionError>(&state)) {
        announceError(error->message);
    }
}

QStringList StoreAdminRoleDetailPage::initialSelection() const {
    // Every state that carries the role starts the sheet from its current permissions.
    QStringList current;
    // Without a loaded role the list stays empty and the sheet starts with nothing ticked.
    if (const auto *data = roleDataOf(cubit_->state()))
        for (const auto &p : data->permissions) current << p.id;
    return current;
}

QCoro::Task<> StoreAdminRoleDetailPage::openAssignSheet() {
    QPointer<StoreAdminRoleDetailPage> self(this);
    auto showing = AdminAssignPermissionsSheet::show(this, initialSelection());
    const auto chosen = co_await std::move(showing);
    // The page may be destroyed while the sheet is open, hence the guard. A dismissed sheet gives
    // no value; an empty list is a real answer and goes on to the cubit as one.
    if (!self || !chosen) co_return;
    // The local pointer holds the cubit for the second wait, after which no member of the page is
    // touched.
    auto cubit = cubit_;
    auto assigning = cubit->assignPermissions(store_.id, roleId_, *chosen);
    co_await std::move(assigning);
}

void StoreAdminRoleDetailPage::openEditDialog() {
    const auto *data = roleDataOf(cubit_->state());
    if (!data) return;
    const AdminStoreRole role = data->role;
    const auto &c = roleColors();
    const EditForm form = editForm(role.name, role.code);
    auto *description = new QPlainTextEdit(role.description.value_or(QString()), form.form);
    description->setObjectName(QStringLiteral("descriptionField"));
    // Two lines of text plus 16 pixels for frame and margins: a line spacing of 17 gives a height
    // of 50.
    description->setFixedHeight(QFontMetrics(description->font()).lineSpacing() * 2 + 16);
    auto *status = statusField(form.form, role.status);
    // The code of the provisioned role is shown but locked. The save callback reads the field all
    // the same, so the existing code is sent along unchanged.
    if (role.isProvisionedAdmin) {
        form.code->setReadOnly(true);
        form.code->addAction(new QAction(QStringLiteral("🔒"), form.code), QLineEdit::TrailingPosition);
        auto *locked = new QLabel(i18n(QStringLiteral("store_management.roles.code_locked")), form.form);
        locked->setObjectName(QStringLiteral("codeLocked"));
        locked->setWordWrap(true);
        locked->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 11px; }").arg(css(c.onSurfaceVariant)));
        form.layout->addRow(QString(), locked);
    }
    form.layout->addRow(i18n(QStringLiteral("roles.fields.description")), description);
    form.layout->addRow(i18n(QStringLiteral("roles.fields.status")), status);
    auto cubit = cubit_;
    const QString storeId = store_.id, roleId = roleId_;
    // The cubit and the ids are captured by value and do not depend on the page. The field
    // pointers belong to the form, so the callback may run only while the form exists.
    showEditDialog(form, [cubit, storeId, roleId, code = form.code, description, status](const QString &name) {
        const QString trimmedCode = code->text().trimmed();
        const QString trimmedDescription = description->toPlainText().trimmed();
        // Blank text is sent as no value: a description of two spaces trims to empty and becomes
        // nullopt, the counterpart of value_or when the field was filled.
        detached(cubit->updateRole(storeId, roleId, name, trimmedCode.isEmpty() ? std::nullopt : std::optional(trimmedCode),
                                   trimmedDescription.isEmpty() ? std::nullopt : std::optional(trimmedDescription),
                                   status->currentData().toString()),
                 kRolePageLog);
    });
}

void StoreAdminRoleDetailPage::openDeleteDialog() {
    QPointer<ModalSheet> dialog = askDelete(true);
    if (!dialog) return;
    QPointer<StoreAdminRoleDetailPage> self(this);
    // The answer counts as a yes only if it converts to true; an invalid QVariant, for instance,
    // converts to false and deletes nothing.
    connect(dialog, &ModalSheet::closed, this, [self](const QVariant &answer) {
        if (!self || !answer.toBool()) return;
        detached(self->cubit_->deleteRole(self->store_.id, self->roleId_), kRolePageLog);
    });
}

} // namespace store_management

#include "moc_store_admin_role_detail_page.cpp"
