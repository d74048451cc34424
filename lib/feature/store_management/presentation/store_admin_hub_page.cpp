/*
 * Shows one store's administration hub: a tab bar over three lists for user access, staff accounts
 * and roles. The page creates four shared cubits, hands the same ones to each tab and starts their
 * first loads once the tabs are listening. Each tab redraws from cubit state by building fresh
 * cards, and HubListTab supplies the common frame of spinner, error, pull-to-refresh list and
 * floating button. User actions run as detached coroutines that hold the cubit by shared pointer
 * and the widgets by QPointer, since a card or tab may be gone when the answer arrives.
 */
#include "feature/store_management/presentation/store_admin_hub_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "feature/store_management/presentation/store_admin_role_detail_page.h"
#include "feature/store_management/presentation/store_hub_sheets.h"
#include "shared/role_widgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace store_management {

using role_widgets::css;
using role_widgets::pill;
using role_widgets::roleColors;

namespace store_hub_page {

constexpr const char *kHubLog = "[StoreAdminHubPage]";

// "anna" gives "A"; an empty name gives "?" so the avatar is never blank.
QString initialOf(const QString &name) { return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(); }

QLabel *avatar(const QString &name, QWidget *parent) {
    const auto &c = roleColors();
    auto *label = new QLabel(initialOf(name), parent);
    // The 20px radius in the style below is half of this size, which makes the square a circle;
    // change both together.
    label->setFixedSize(40, 40);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 20px; font-weight: 700; }")
                             .arg(css(c.primaryContainer), css(c.onPrimaryContainer)));
    return label;
}

// The style selects by object name because QLabel is itself a QFrame: a plain QFrame rule would
// draw the border around each label in the card too. A card that is renamed later loses this
// style.
void styleCard(QFrame *frame) {
    frame->setObjectName(QStringLiteral("hubCard"));
    frame->setStyleSheet(QStringLiteral("QFrame#hubCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                             .arg(css(roleColors().surface), css(roleColors().outlineVariant)));
}

// RoleCard edits the style text built here, so it relies on the single closing brace and on the
// semicolon before it.
QLabel *muted(const QString &text, QWidget *parent, int px = 12) {
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; }").arg(css(roleColors().onSurfaceVariant)).arg(px));
    return label;
}

QLabel *bold(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("QLabel { font-weight: 700; }"));
    return label;
}

// The centred icon and message of an empty list.
QWidget *hubEmptyView(const QString &icon, const QString &message, QWidget *parent) {
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("hubEmptyView"));
    auto *column = new QVBoxLayout(view);
    column->addStretch();
    auto *mark = muted(icon, view, 56);
    mark->setAlignment(Qt::AlignCenter);
    auto *text = muted(message, view, 14);
    text->setObjectName(QStringLiteral("emptyMessage"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(mark);
    column->addWidget(text);
    column->addStretch();
    return view;
}

// An error mark, the message and a retry.
QWidget *hubErrorView(const QString &message, std::function<void()> onRetry, QWidget *parent) {
    const auto &c = roleColors();
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("hubErrorView"));
    auto *column = new QVBoxLayout(view);
    column->addStretch();
    auto *mark = new QLabel(QStringLiteral("⚠"), view);
    mark->setAlignment(Qt::AlignCenter);
    mark->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 48px; }").arg(css(c.error)));
    auto *text = new QLabel(message, view);
    text->setObjectName(QStringLiteral("errorMessage"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    auto *retry = new QPushButton(i18n(QStringLiteral("common.retry")), view);
    retry->setObjectName(QStringLiteral("retry"));
    retry->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 18px; padding: 8px 20px; }")
                             .arg(css(c.secondaryContainer), css(c.onSecondaryContainer)));
    // The view is the connection's context, so the handler goes away together with the view that
    // holds the button.
    QObject::connect(retry, &QPushButton::clicked, view, std::move(onRetry));
    column->addWidget(mark);
    column->addWidget(text);
    column->addWidget(retry, 0, Qt::AlignCenter);
    column->addStretch();
    return view;
}

// An error that is present but empty is treated like a missing one, so the error view always has a
// text.
QString errorText(const std::optional<QString> &error) {
    return error && !error->isEmpty() ? *error : i18n(QStringLiteral("common.error_occurred"));
}

// A chip of the raw access level and a coloured status word.
QLabel *statusLabel(const QString &status, QWidget *parent) {
    const auto &c = roleColors();
    // The comparison is exact and case-sensitive: "active" is green, "suspended" takes the error
    // colour, and everything else the neutral one. The word itself is shown untranslated.
    const QColor color = status == QLatin1String("active") ? QColor(0x2e7d32) : status == QLatin1String("suspended") ? c.error : c.onSurfaceVariant;
    auto *label = new QLabel(status, parent);
    label->setObjectName(QStringLiteral("statusLabel"));
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 12px; font-weight: 600; }").arg(css(color)));
    return label;
}

// One staff account with its role chooser; a change goes straight to the server.
class StaffCard final : public QFrame {
public:
    // The card is a snapshot: loading flag, roles and current role are fixed at construction, and
    // a change of state reaches the screen through a new card.
    StaffCard(const AdminStore &store, const StoreStaffUser &user, bool actionLoading, const StoreHubHolders &holders,
              QWidget *parent)
        : QFrame(parent) {
        styleCard(this);
        setProperty("staffId", user.id);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        row->addWidget(avatar(user.displayName, this));
        auto *texts = new QVBoxLayout;
        texts->addWidget(bold(user.displayName, this));
        if (user.email) texts->addWidget(muted(*user.email, this));
        texts->addWidget(statusLabel(user.status, this));
        row->addLayout(texts, 1);
        auto *chooser = new QComboBox(this);
        chooser->setObjectName(QStringLiteral("staffRole"));
        chooser->setMinimumWidth(150);
        const auto roles = holders.meta->roles();
        // A user without a role, or with one that the metadata doesn't list, gets an extra first
        // entry so the chooser doesn't show a wrong role as current. With no role and roles r1 and
        // r2 the entries are "—", r1, r2 and index 0 is chosen; with r2 as current role they are
        // r1, r2 and index 1 is chosen.
        if (!user.roleId || std::none_of(roles.begin(), roles.end(), [&](const auto &r) { return r.id == *user.roleId; }))
            chooser->addItem(user.roleName.value_or(QStringLiteral("—")), user.roleId.value_or(QString()));
        for (const auto &role : roles) chooser->addItem(role.name, role.id);
        chooser->setCurrentIndex(std::max(0, chooser->findData(user.roleId.value_or(QString()))));
        // Locked while an action runs, and also as long as the metadata offers no role to pick.
        chooser->setEnabled(!actionLoading && !roles.isEmpty());
        row->addWidget(chooser);
        QPointer<StaffCard> self(this);
        auto staff = holders.staff;
        const QString storeId = store.id, userId = user.id, current = user.roleId.value_or(QString());
        // `activated` fires only on a user's choice, so setting the index above sends no request.
        connect(chooser, &QComboBox::activated, this, [self, chooser, staff, storeId, userId, current](int index) {
            const QString roleId = chooser->itemData(index).toString();
            // The signal also fires when the same entry is picked again, and the "—" entry carries
            // an empty id; neither may reach the server.
            if (roleId.isEmpty() || roleId == current) return;
            // Everything the coroutine needs comes in as a parameter, because parameters are kept
            // in its frame. Captures would live in the temporary lambda object, which is gone by
            // the time the coroutine resumes.
            detached(
                [](QPointer<StaffCard> card, std::shared_ptr<StoreStaffListCubit> staff, QString storeId, QString userId,
                   QString roleId) -> QCoro::Task<> {
                    // The window is looked up before waiting, since setRows can replace this card
                    // while the request runs; the message then still has a place to appear.
                    QPointer<QWidget> context = card ? card->window() : nullptr;
                    auto changing = staff->changeRole(storeId, userId, roleId);
                    const bool ok = co_await std::move(changing);
                    // With the window gone there is nobody to tell, but the request itself has
                    // been completed.
                    if (!context) co_return;
                    if (ok) AppMessage::success(context, i18n(QStringLiteral("store_management.staff.role_updated")));
                    else AppMessage::error(context, i18n(QStringLiteral("store_management.staff.role_update_failed")));
                }(self, staff, storeId, userId, roleId),
                kHubLog);
        });
    }
};

// One role: name, code, status, count of permissions; a tap opens it, the shield at its permissions.
class RoleCard final : public QFrame {
public:
    // `open` receives true to go straight to the permissions and false for the plain detail page.
    RoleCard(const AdminStoreRole &role, bool actionLoading, std::function<void(bool)> open, QWidget *parent)
        : QFrame(parent), actionLoading_(actionLoading), open_(std::move(open)) {
        const auto &c = roleColors();
        styleCard(this);
        setProperty("roleId", role.id);
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 10, 10);
        row->addWidget(avatar(role.name, this));
        auto *texts = new QVBoxLayout;
        auto *top = new QHBoxLayout;
        top->addWidget(bold(role.name, this));
        // Upper and lower case don't matter here, and any status other than "active", "suspended"
        // included, is shown as inactive.
        const bool active = role.status.toLower() == QLatin1String("active");
        top->addWidget(pill(i18n(active ? QStringLiteral("roles.status.active") : QStringLiteral("roles.status.inactive")),
                            active ? QColor(0xe8f5e9) : c.surfaceContainerHigh, active ? QColor(0x2e7d32) : c.onSurfaceVariant, 11, this));
        if (role.isProvisionedAdmin) {
            auto *ceiling = pill(i18n(QStringLiteral("store_management.roles.ceiling_badge")), c.tertiaryContainer,
                                 c.onTertiaryContainer, 11, this);
            ceiling->setObjectName(QStringLiteral("ceilingBadge"));
            ceiling->setToolTip(i18n(QStringLiteral("store_management.roles.ceiling_tooltip")));
            top->addWidget(ceiling);
        }
        top->addStretch();
        texts->addLayout(top);
        auto *code = muted(role.code, this);
        // Extends the style from muted() instead of replacing it: "... font-size: 12px; }" becomes
        // "... font-size: 12px; font-family: monospace; }", so colour and size stay.
        code->setStyleSheet(code->styleSheet().replace(QStringLiteral("}"), QStringLiteral("font-family: monospace; }")));
        texts->addWidget(code);
        texts->addWidget(muted(i18n(QStringLiteral("store_management.roles.permission_count"),
                                    {{QStringLiteral("count"), role.permissionCount}}),
                               this));
        row->addLayout(texts, 1);
        auto *shield = new QToolButton(this);
        shield->setObjectName(QStringLiteral("editPermissions"));
        shield->setText(QStringLiteral("🛡"));
        shield->setToolTip(i18n(QStringLiteral("store_management.roles.edit_permissions")));
        shield->setAutoRaise(true);
        shield->setEnabled(!actionLoading);
        connect(shield, &QToolButton::clicked, this, [this] { open_(true); });
        row->addWidget(shield);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        QFrame::mouseReleaseEvent(event);
        // Acts on release inside the card, so a press that is dragged off before letting go opens
        // nothing. A click on the enabled shield is consumed by that button and doesn't arrive
        // here as a second open.
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && !actionLoading_) open_(false);
    }

private:
    bool actionLoading_;
    std::function<void(bool)> open_;
};

} // namespace store_hub_page

using namespace store_hub_page;

// The loading flag doesn't change during the card's life; AccessTab builds new cards for each
// state. The tap handler is kept as a member for the mouse event, while the remove handler lives
// in the button's connection.
AccessUserCard::AccessUserCard(const AdminStoreUser &user, bool actionLoading, std::function<void()> onTap,
                               std::function<void()> onRemove, QWidget *parent)
    : QFrame(parent), actionLoading_(actionLoading), onTap_(std::move(onTap)) {
    const auto &c = roleColors();
    styleCard(this);
    setProperty("assignmentId", user.id);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 10, 10);
    row->addWidget(avatar(user.displayName, this));
    auto *texts = new QVBoxLayout;
    auto *name = bold(user.displayName, this);
    name->setObjectName(QStringLiteral("userName"));
    texts->addWidget(name);
    if (user.email) texts->addWidget(muted(*user.email, this));
    auto *chips = new QHBoxLayout;
    auto *level = pill(user.accessLevel, c.secondaryContainer, c.onSecondaryContainer, 11, this);
    level->setObjectName(QStringLiteral("accessLevel"));
    chips->addWidget(level);
    chips->addWidget(statusLabel(user.status, this));
    chips->addStretch();
    texts->addLayout(chips);
    row->addLayout(texts, 1);
    remove_ = new QToolButton(this);
    remove_->setObjectName(QStringLiteral("removeAssignment"));
    remove_->setAutoRaise(true);
    remove_->setText(actionLoading ? QStringLiteral("…") : QStringLiteral("⊖"));
    remove_->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-size: 20px; }").arg(css(c.error)));
    remove_->setEnabled(!actionLoading);
    connect(remove_, &QToolButton::clicked, this, [this, onRemove = std::move(onRemove)] {
        if (!actionLoading_) onRemove();
    });
    row->addWidget(remove_);
}

void AccessUserCard::mouseReleaseEvent(QMouseEvent *event) {
    QFrame::mouseReleaseEvent(event);
    // The callback is the last thing to run, so nothing of the card is touched after it.
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && !actionLoading_) onTap_();
}

// Builds the frame only and shows no content. The subclasses render at the end of their own
// constructors, because reload() and spinner() are theirs and a virtual call from here wouldn't
// reach them.
HubListTab::HubListTab(AdminStore store, StoreHubHolders holders, QString fabText, QString fabName, QWidget *parent)
    : QWidget(parent), store_(std::move(store)), holders_(std::move(holders)) {
    stack_ = new QStackedLayout(this);
    busyHost_ = new QWidget(this);
    // The hosts get their layouts now because showPanel fills and clears them through layout().
    new QVBoxLayout(busyHost_);
    errorHost_ = new QWidget(this);
    new QVBoxLayout(errorHost_);
    controller_ = new EasyRefreshController(this);
    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    rows_ = new QWidget(scroll_);
    rows_->setObjectName(QStringLiteral("hubRows"));
    rowsLayout_ = new QVBoxLayout(rows_);
    // The large bottom margin lets the last row scroll clear of the floating button.
    rowsLayout_->setContentsMargins(16, 16, 16, 88);
    rowsLayout_->setSpacing(8);
    scroll_->setWidget(rows_);
    refresher_ = new EasyRefresher(controller_, scroll_, EasyRefresher::Options{}, this);
    QPointer<HubListTab> self(this);
    refresher_->setOnRefresh([self] {
        if (self) detached(self->refresh(), kHubLog);
    });
    stack_->addWidget(busyHost_);
    stack_->addWidget(errorHost_);
    stack_->addWidget(refresher_);
    const auto &c = roleColors();
    // A child of the tab but not part of the stacked layout, so it floats over whichever panel is
    // showing; resizeEvent places it.
    fab_ = new QPushButton(std::move(fabText), this);
    fab_->setObjectName(std::move(fabName));
    fab_->setCursor(Qt::PointingHandCursor);
    fab_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 16px;"
                                       " padding: 14px 20px; font-weight: 600; }"
                                       " QPushButton:disabled { background: %3; color: %4; }")
                            .arg(css(c.primaryContainer), css(c.onPrimaryContainer), css(c.surfaceContainerHigh),
                                 css(c.onSurfaceVariant)));
    fab_->raise();
}

// Runs while the controller still exists, since child objects are destroyed only after this body.
HubListTab::~HubListTab() { controller_->dispose(); }

// Runs a pull-to-refresh. The outcome is read from the cubit's state through lastLoadFailed()
// after the load has ended, not from a return value.
QCoro::Task<> HubListTab::refresh() {
    QPointer<HubListTab> self(this);
    auto loading = reload();
    co_await std::move(loading);
    // The tab may have been destroyed during the load, and the controller with it, so no member
    // may be touched before this check.
    if (!self) co_return;
    if (lastLoadFailed()) controller_->refreshFailed();
    else controller_->refreshCompleted(true);
    // Said after success and failure alike: a load brings the tab's whole list, and only a refresh
    // handler is set, so there is never a further page to pull.
    controller_->loadNoData();
}

void HubListTab::showPanel(Show what, const std::optional<QString> &error) {
    // Deleting a layout item doesn't delete its widget, so both are released. The widget goes
    // through deleteLater because a retry click can lead here while the error view's own button is
    // still delivering its signal.
    auto clear = [](QWidget *host) {
        while (auto *item = host->layout()->takeAt(0)) {
            if (auto *w = item->widget()) w->deleteLater();
            delete item;
        }
    };
    if (what == Show::spinner) {
        // The host is emptied first; otherwise each return to this panel would add one more
        // spinner.
        clear(busyHost_);
        busyHost_->layout()->addWidget(spinner());
        stack_->setCurrentWidget(busyHost_);
    } else if (what == Show::error) {
        clear(errorHost_);
        QPointer<HubListTab> self(this);
        // Retry calls reload() and not refresh(), as no pull gesture is waiting to be finished.
        errorHost_->layout()->addWidget(hubErrorView(errorText(error), [self] {
            if (self) detached(self->reload(), kHubLog);
        }, errorHost_));
        stack_->setCurrentWidget(errorHost_);
    } else {
        stack_->setCurrentWidget(refresher_);
    }
    // Raised after each switch so that the panel just shown can't cover the button.
    fab_->raise();
}

// Takes over the rows: they may come without a parent and belong to `rows_` afterwards. All old
// rows are dropped and none is reused, so focus and other state inside a card don't survive a
// redraw.
void HubListTab::setRows(const QList<QWidget *> &rows, const QString &emptyIcon, const QString &emptyKey) {
    while (auto *item = rowsLayout_->takeAt(0)) {
        if (auto *w = item->widget()) {
            // deleteLater waits for the event loop, so the old row is hidden first to keep it from
            // being seen beside the new ones. Immediate deletion isn't an option, as a redraw may
            // start inside a handler of one of these cards.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (rows.isEmpty()) {
        // Tall enough to pull also when the list is short.
        auto *empty = hubEmptyView(emptyIcon, i18n(emptyKey), rows_);
        // 45% of the window's height but at least 120: a window 800 high gives 360, one 200 high
        // would give 90 and so gets 120.
        empty->setMinimumHeight(std::max(120, int((window() ? window()->height() : height()) * 0.45)));
        rowsLayout_->addWidget(empty);
    }
    // Shown at once: a layout only queues the show of a widget it takes, so the new rows would
    // stay hidden until that event comes while the old ones are already gone.
    for (auto *row : rows) {
        row->setParent(rows_);
        rowsLayout_->addWidget(row);
        row->show();
    }
    // Keeps a few rows at the top instead of spreading them. The stretch is an item without a
    // widget, which is why the clearing loop above checks for one.
    rowsLayout_->addStretch();
    showPanel(Show::list);
}

void HubListTab::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const QSize hint = fab_->sizeHint();
    // Pins the button 16 pixels from the right and bottom edges. In a tab of 400 by 600 a button
    // of 150 by 48 lands at x 234, y 536.
    fab_->setGeometry(width() - hint.width() - 16, height() - hint.height() - 16, hint.width(), hint.height());
    fab_->raise();
}

AccessTab::AccessTab(AdminStore store, StoreHubHolders holders, QWidget *parent)
    : HubListTab(std::move(store), std::move(holders), QStringLiteral("➕ ") + i18n(QStringLiteral("store_management.access.assign")),
                 QStringLiteral("assignUser"), parent) {
    setObjectName(QStringLiteral("AccessTab"));
    connect(floatingButton(), &QPushButton::clicked, this, [this] { openAssignSheet(); });
    holders_.users->listen(this, [this](const auto &, const auto &now) { render(now); });
    // Listening covers later changes; this call draws the state the cubit already has, so the tab
    // is never left without a panel.
    render(holders_.users->state());
}

QCoro::Task<> AccessTab::reload() { return holders_.users->load(store_.id); }
bool AccessTab::lastLoadFailed() const { return holders_.users->state().status == StoreManagementStatus::error; }
QWidget *AccessTab::spinner() { return new LoadingWidget(std::nullopt, 80); }

void AccessTab::render(const StoreUserState &state) {
    // Spinner and error take over only while there are no rows. A reload that runs or fails with
    // users already listed keeps them on screen.
    if (state.users.isEmpty() && state.status == StoreManagementStatus::loading) return showPanel(Show::spinner);
    if (state.users.isEmpty() && state.status == StoreManagementStatus::error) return showPanel(Show::error, state.error);
    QList<QWidget *> rows;
    for (const auto &user : state.users) {
        // `user` is captured by value because the state's list can be replaced while the card
        // still exists.
        rows << new AccessUserCard(user, state.actionLoading, [this, user] { openEditSheet(user); },
                                   [this, user] { confirmRemoval(user); });
    }
    setRows(rows, QStringLiteral("👥"), QStringLiteral("store_management.access.empty"));
}

void AccessTab::openAssignSheet() { AssignUserSheet::show(this, store_, holders_.users, holders_.meta); }

void AccessTab::openEditSheet(const AdminStoreUser &user) {
    EditAssignmentSheet::show(this, store_, user, holders_.users, holders_.meta);
}

// Asks first and removes only after a yes. The dialog's texts and the assignment id are copied up
// front, so a redraw of the list behind the dialog doesn't affect them.
void AccessTab::confirmRemoval(const AdminStoreUser &user) {
    const auto &c = roleColors();
    const QString body = i18n(QStringLiteral("store_management.access.remove_body"),
                              {{QStringLiteral("name"), user.displayName}, {QStringLiteral("store"), store_.name}});
    QPointer<ModalSheet> dialog = showConfirmDialog(
        this, {.objectName = QStringLiteral("RemoveAssignmentDialog"),
               .title = [](QWidget *parent) { return new QLabel(i18n(QStringLiteral("store_management.access.remove_title")), parent); },
               .message = [body](QWidget *parent) {
                   auto *label = new QLabel(body, parent);
                   label->setWordWrap(true);
                   return label;
               },
               .cancelText = i18n(QStringLiteral("common.cancel")),
               .confirmText = i18n(QStringLiteral("common.remove")),
               .cancelName = QStringLiteral("removeCancel"),
               .confirmName = QStringLiteral("removeConfirm"),
               .confirmColor = c.error,
               .onConfirmColor = c.onError});
    if (!dialog) return;
    QPointer<AccessTab> self(this);
    auto users = holders_.users;
    const QString assignmentId = user.id;
    connect(dialog, &ModalSheet::closed, this, [self, users, assignmentId](const QVariant &answer) {
        // A dialog closed without an answer gives an invalid QVariant, which toBool() reads as
        // false, so dismissing counts as cancelling.
        if (!self || !answer.toBool()) return;
        detached(
            [](QPointer<AccessTab> tab, std::shared_ptr<StoreUsersCubit> users, QString id) -> QCoro::Task<> {
                // The shared pointer keeps the cubit alive until the request ends, even if the tab
                // has gone. Only a failure is announced.
                auto removing = users->removeUser(id);
                const bool ok = co_await std::move(removing);
                if (!ok && tab) AppMessage::error(tab, i18n(QStringLiteral("store_management.access.remove_failed")));
            }(self, users, assignmentId),
            kHubLog);
    });
}

StaffTab::StaffTab(AdminStore store, StoreHubHolders holders, QWidget *parent)
    : HubListTab(std::move(store), std::move(holders), QStringLiteral("➕ ") + i18n(QStringLiteral("store_users.list.add_staff")),
                 QStringLiteral("addStaff"), parent) {
    setObjectName(QStringLiteral("StaffTab"));
    connect(floatingButton(), &QPushButton::clicked, this, [this] { openCreateSheet(); });
    // The new state is ignored because render() reads both cubits afresh, whichever of the two has
    // changed.
    holders_.staff->listen(this, [this](const auto &, const auto &) { render(); });
    // The role choosers of the cards follow the metadata.
    holders_.meta->listen(this, [this](const auto &, const auto &) { render(); });
    render();
}

QCoro::Task<> StaffTab::reload() { return holders_.staff->load(store_.id); }
bool StaffTab::lastLoadFailed() const { return holders_.staff->state().status == StoreManagementStatus::error; }
QWidget *StaffTab::spinner() { return new BusySpinner(36, roleColors().primary); }

// Follows the same rule as AccessTab: spinner and error only without rows. It also disables the
// add button while an action runs.
void StaffTab::render() {
    const auto &state = holders_.staff->state();
    floatingButton()->setEnabled(!state.actionLoading);
    if (state.users.isEmpty() && state.status == StoreManagementStatus::loading) return showPanel(Show::spinner);
    if (state.users.isEmpty() && state.status == StoreManagementStatus::error) return showPanel(Show::error, state.error);
    QList<QWidget *> rows;
    // The cards start without a parent; setRows adopts them.
    for (const auto &user : state.users) rows << new StaffCard(store_, user, state.actionLoading, holders_, nullptr);
    setRows(rows, QStringLiteral("🪪"), QStringLiteral("store_management.staff.empty"));
}

void StaffTab::openCreateSheet() { AdminCreateStaffSheet::show(this, store_, holders_.staff, holders_.meta); }

RolesTab::RolesTab(AdminStore store, StoreHubHolders holders, QWidget *parent)
    : HubListTab(std::move(store), std::move(holders), QStringLiteral("➕ ") + i18n(QStringLiteral("store_management.roles.create")),
                 QStringLiteral("createRole"), parent) {
    setObjectName(QStringLiteral("RolesTab"));
    connect(floatingButton(), &QPushButton::clicked, this, [this] { openCreateDialog(); });
    holders_.roles->listen(this, [this](const auto &, const auto &now) { render(now); });
    render(holders_.roles->state());
}

QCoro::Task<> RolesTab::reload() { return holders_.roles->load(store_.id); }
bool RolesTab::lastLoadFailed() const { return holders_.roles->state().status == StoreManagementStatus::error; }
QWidget *RolesTab::spinner() { return new BusySpinner(36, roleColors().primary); }

void RolesTab::render(const StoreRolesState &state) {
    // Set before the early returns below, so the button is right for the spinner and error panels
    // too.
    floatingButton()->setEnabled(!state.actionLoading);
    if (state.roles.isEmpty() && state.status == StoreManagementStatus::loading) return showPanel(Show::spinner);
    if (state.roles.isEmpty() && state.status == StoreManagementStatus::error) return showPanel(Show::error, state.error);
    QList<QWidget *> rows;
    // Only the id is kept for the tap, as the detail page is opened by id and not with this copy
    // of the role.
    for (const auto &role : state.roles)
        rows << new RoleCard(role, state.actionLoading, [this, id = role.id](bool permissions) { openRole(id, permissions); }, nullptr);
    setRows(rows, QStringLiteral("🛡"), QStringLiteral("store_management.roles.empty"));
}

void RolesTab::openCreateDialog() { CreateRoleDialog::show(this, store_, holders_.roles, holders_.meta); }

// Opens the role's page over the hub and reloads once that page is gone, so that edits made there
// show up in the list.
void RolesTab::openRole(const QString &roleId, bool openPermissions) {
    auto *navigator = Navigator::of(this);
    // Without a navigator above this tab the tap does nothing.
    if (!navigator) return;
    QPointer<RolesTab> self(this);
    const AdminStore store = store_;
    // The builder captures copies of the store and the ids, so it doesn't depend on this tab.
    auto *page = navigator->push(PageRoute{{QStringLiteral("StoreAdminRoleDetailPage"), roleId},
                                           [store, roleId, openPermissions](QWidget *parent) -> QWidget * {
                                               return new StoreAdminRoleDetailPage(store, roleId, openPermissions, parent);
                                           }});
    if (!page) return;
    auto roles = holders_.roles;
    auto meta = holders_.meta;
    const QString storeId = store_.id;
    // Hangs on the page's destruction, so it works however the page was closed. With the tab as
    // context, the handler isn't called once the tab itself is gone.
    connect(page, &QObject::destroyed, this, [self, roles, meta, storeId] {
        if (!self) return;
        detached(
            [](std::shared_ptr<StoreRolesCubit> roles, std::shared_ptr<StoreAdminMetaCubit> meta, QString storeId) -> QCoro::Task<> {
                // The two loads run one after the other: the metadata, which feeds the role
                // choosers, is read only after the role list has finished.
                auto loading = roles->load(storeId);
                co_await std::move(loading);
                auto reading = meta->load(storeId);
                co_await std::move(reading);
            }(roles, meta, storeId),
            kHubLog);
    });
}

static std::shared_ptr<StoreManagementRepository> hubRepository() { return sl.get<StoreManagementRepository>(); }

// Takes the repository from the service locator; the other constructor accepts any implementation
// directly.
StoreAdminHubPage::StoreAdminHubPage(AdminStore store, QWidget *parent)
    : StoreAdminHubPage(std::move(store), hubRepository(), parent) {}

StoreAdminHubPage::StoreAdminHubPage(AdminStore store, std::shared_ptr<StoreManagementRepository> repository,
                                     QWidget *parent)
    : QWidget(parent), store_(std::move(store)) {
    setObjectName(QStringLiteral("StoreAdminHubPage"));
    // The order must match the members of StoreHubHolders: users, staff, roles, meta. Tabs receive
    // copies of the struct, but these copy only the pointers, so a change made in one tab is seen
    // by the others.
    holders_ = {std::make_shared<StoreUsersCubit>(repository), std::make_shared<StoreStaffListCubit>(repository),
                std::make_shared<StoreRolesCubit>(repository), std::make_shared<StoreAdminMetaCubit>(repository)};
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    tabBar_ = new QTabBar;
    tabBar_->setObjectName(QStringLiteral("hubTabs"));
    tabBar_->setExpanding(true);
    tabBar_->setDrawBase(false);
    // The tab order must equal the order in which the pages are added below, since the tab's index
    // is used directly as the page's index: 0 access, 1 staff, 2 roles.
    tabBar_->addTab(i18n(QStringLiteral("store_management.tabs.access")));
    tabBar_->addTab(i18n(QStringLiteral("store_management.tabs.staff")));
    tabBar_->addTab(i18n(QStringLiteral("store_management.tabs.roles")));
    const auto &c = roleColors();
    QColor dimmed = c.onPrimary;
    dimmed.setAlphaF(0.75);
    tabBar_->setStyleSheet(QStringLiteral("QTabBar::tab { color: %1; padding: 10px 16px; background: transparent; border: none; }"
                                          " QTabBar::tab:selected { color: %2; border-bottom: 3px solid %2; font-weight: 600; }")
                               .arg(css(dimmed), css(c.onPrimary)));
    column->addWidget(new CustomAppBar(store_.name, {}, tabBar_, this));
    auto *pages = new QStackedWidget(this);
    access_ = new AccessTab(store_, holders_, pages);
    staff_ = new StaffTab(store_, holders_, pages);
    roles_ = new RolesTab(store_, holders_, pages);
    pages->addWidget(access_);
    pages->addWidget(staff_);
    pages->addWidget(roles_);
    column->addWidget(pages, 1);
    connect(tabBar_, &QTabBar::currentChanged, pages, &QStackedWidget::setCurrentIndex);

    // Started only now that the tabs exist and listen, so they see every state of the first load.
    // The four loads don't wait for one another, and each tab fills when its own data is there.
    detached(holders_.users->load(store_.id), kHubLog);
    detached(holders_.staff->load(store_.id), kHubLog);
    detached(holders_.roles->load(store_.id), kHubLog);
    detached(holders_.meta->reload(store_.id), kHubLog);
}

// Closes the cubits explicitly because a detached request may still hold a shared pointer to one,
// so releasing `holders_` alone wouldn't necessarily end it. The tabs, being child widgets, are
// destroyed after this body.
StoreAdminHubPage::~StoreAdminHubPage() {
    holders_.users->close();
    holders_.staff->close();
    holders_.roles->close();
    holders_.meta->close();
}

} // namespace store_management

#include "moc_store_admin_hub_page.cpp"
