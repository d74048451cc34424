/*
 * Shows one store member and lets the user change roles, direct permissions and account data. The
 * member's data stays in cubit_: each state change runs render, which builds the widget tree anew,
 * and then react, which reports the outcome of an action. What must survive a rebuild lives in the
 * page: search text, bulk mode, selection and collapsed groups. Typing or selecting refills only
 * the role chips through fillChips. Role changes and the permission sheet run as coroutines, which
 * check that the page still exists before touching it after a wait.
 */
#include "feature/store_users/presentation/store_user_detail_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/permission_guard.h"
#include "core/widgets/retranslate.h"
#include "feature/store_users/presentation/create_store_user_cubit.h"
#include "feature/store_users/presentation/store_user_widgets.h"
#include "shared/assign_permissions_sheet.h"
#include "shared/collapsing_header.h"
#include "shared/header_toolbar.h"
#include "shared/role_widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace store_users {

using role_widgets::css;
using role_widgets::roleColors;

namespace {

constexpr const char *kDetailLog = "[StoreUserDetailPage]";

// A grant that gives the member the owner's role, or a right the member does not hold yet, asks
// first, naming the member and the roles; a role whose rights are not known here counts as one
// that widens. Only a grant known to widen nothing goes at once.
std::optional<ActionQuestion> grantQuestion(const StoreUserDetailData &data, const QList<StoreRoleWithPermissions> &known,
                                            const QStringList &roleIds) {
    // Rights are compared by their permission text, or by id when that text is empty. Both sets
    // must use this one key, or a right already held would count as new.
    const auto keyOf = [](const StoreUserPermission &p) { return p.permission.isEmpty() ? p.id : p.permission; };
    QSet<QString> held;
    for (const auto &p : data.detail.permissions) held.insert(keyOf(p));
    QSet<QString> fresh;
    QStringList names;
    bool owner = false;
    bool unknown = false;
    for (const auto &id : roleIds) {
        // The list may carry one role twice, since the caller joins two lists. The first entry
        // gives the name and code; the first entry with a non-empty permission list gives the
        // rights, so a bare entry does not hide a fuller one.
        const StoreRoleWithPermissions *found = nullptr;
        const StoreRoleWithPermissions *rights = nullptr;
        for (const auto &role : known) {
            if (role.id != id) continue;
            if (!found) found = &role;
            if (!rights && !role.permissions.isEmpty()) rights = &role;
        }
        // Looked at before the rights, so an owner role whose rights are not listed still sets
        // owner. An id found nowhere adds no name and counts as unknown below.
        if (found) {
            names << found->name;
            owner = owner || found->code == QLatin1String("store_owner");
        }
        if (!rights) {
            unknown = true;
            continue;
        }
        // Being a set, fresh counts a shared right once: with a held, one role giving a and b and
        // another giving b and c leave b and c, a count of 2.
        for (const auto &p : rights->permissions)
            if (!held.contains(keyOf(p))) fresh.insert(keyOf(p));
    }
    // No question lets the caller go straight on; an empty roleIds list ends here too.
    if (!owner && !unknown && fresh.isEmpty()) return std::nullopt;
    const QString user = data.detail.user.fullName().isEmpty() ? data.detail.user.userName : data.detail.user.fullName();
    const QVariantMap named{{QStringLiteral("user"), user},
                            {QStringLiteral("roles"), names.join(QStringLiteral(", "))},
                            {QStringLiteral("count"), int(fresh.size())}};
    // The order matters: owner outranks the rest, and unknown comes before the plain text because
    // count covers only the roles whose rights are listed.
    const QString body = owner     ? QStringLiteral("store_users.detail.change_role.grant_owner_body")
                         : unknown ? QStringLiteral("store_users.detail.change_role.grant_rights_body")
                                   : QStringLiteral("store_users.detail.change_role.grant_body");
    return ActionQuestion{.title = i18n(QStringLiteral("store_users.detail.change_role.grant_title"), named),
                          .message = i18n(body, named),
                          .confirmText = i18n(QStringLiteral("common.grant"))};
}

// Wraps the child in a guard for one action on the user resource. Callers must lay out the
// returned guard, not the child.
QWidget *guarded(QWidget *child, const char *action, QWidget *parent) {
    return new PermissionGuard(child, QStringLiteral("user"), QString::fromLatin1(action), PermissionGuardMode::hide, parent);
}

// A flat card: a header row with the icon, the title and an optional trailing control, then the body.
QFrame *card(const QString &objectName, const QString &icon, const QString &title, QVBoxLayout **body,
             QWidget *trailing = nullptr) {
    const auto &c = roleColors();
    auto *frame = new QFrame;
    frame->setObjectName(objectName);
    // The selector names this one frame. QLabel derives from QFrame, so a bare QFrame rule would
    // draw the border round the labels inside as well.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                             .arg(objectName, css(c.surface), css(c.outlineVariant)));
    // Handed back through body, which must not be null; callers append their rows to it, below the
    // header row and the line.
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(14, 12, 14, 12);
    auto *head = new QHBoxLayout;
    auto *mark = new QLabel(icon, frame);
    mark->setFixedSize(30, 30);
    mark->setAlignment(Qt::AlignCenter);
    mark->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; }").arg(css(c.primaryContainer)));
    auto *heading = new QLabel(title, frame);
    heading->setStyleSheet(QStringLiteral("QLabel { font-weight: 700; font-size: 15px; }"));
    head->addWidget(mark);
    head->addWidget(heading, 1);
    // The caller makes the trailing control before the frame exists, so it gets its parent here.
    if (trailing) {
        trailing->setParent(frame);
        head->addWidget(trailing);
    }
    column->addLayout(head);
    auto *line = new QFrame(frame);
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);
    *body = column;
    return frame;
}

QWidget *infoRow(const QString &icon, const QString &label, const QString &value, const QColor &valueColor = {}) {
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("infoRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 3, 0, 3);
    line->addWidget(new QLabel(icon, row));
    auto *name = new QLabel(label, row);
    // One fixed width for the labels lines the values up from row to row.
    name->setFixedWidth(90);
    name->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 12px; }").arg(css(roleColors().onSurfaceVariant)));
    auto *shown = new QLabel(value, row);
    shown->setObjectName(QStringLiteral("infoValue"));
    shown->setWordWrap(true);
    if (valueColor.isValid()) shown->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: 600; }").arg(css(valueColor)));
    line->addWidget(name);
    line->addWidget(shown, 1);
    return row;
}

// Words split at underscores and blanks, each with its first character upper-cased.
QString titleize(const QString &text) {
    // A run of separators counts as one and empty parts are skipped: "store__user roles" gives
    // "Store User Roles", and "_" alone gives an empty string.
    static const QRegularExpression separators(QStringLiteral("[_\\s]+"));
    QStringList parts;
    for (const auto &part : text.split(separators, Qt::SkipEmptyParts)) parts << role_widgets::capitalize(part);
    return parts.join(QLatin1Char(' '));
}

// The colour goes by the rank permission_grouping gives the action; a rank outside 0 to 3 gets the
// muted colour.
QColor dotColor(const QString &action) {
    const auto &c = roleColors();
    switch (permission_grouping::permissionOrder(action)) {
    case 0: return c.tertiary;
    case 1: return c.secondary;
    case 2: return c.primary;
    case 3: return c.error;
    default: return c.onSurfaceVariant;
    }
}

} // namespace

// Builds the holder from the registered repositories and delegates; the other constructor takes a
// ready holder.
StoreUserDetailPage::StoreUserDetailPage(QString userId, QList<StoreRoleWithPermissions> catalog, QWidget *parent)
    : StoreUserDetailPage(std::move(userId), std::move(catalog),
                          std::make_shared<StoreUserDetailCubit>(sl.get<StoreUsersRepository>(), sl.get<roles::RolesRepository>()),
                          parent) {}

StoreUserDetailPage::StoreUserDetailPage(QString userId, QList<StoreRoleWithPermissions> catalog,
                                         std::shared_ptr<StoreUserDetailCubit> cubit, QWidget *parent)
    : QWidget(parent), userId_(std::move(userId)), catalog_(std::move(catalog)), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("StoreUserDetailPage"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    // Listening starts before load, so no state of the load is missed. react comes last because it
    // may take the page off the navigator after a deletion, and nothing here should touch the page
    // after that.
    cubit_->listen(this, [this](const auto &, const auto &now) {
        render();
        react(now);
    });
    // Texts are translated as the widgets are built, so a new language needs a full rebuild.
    onLanguageChange(this, [this] { render(); });
    render();
    detached(cubit_->load(userId_), kDetailLog);
}

// The holder is shared: a running changeRoles may keep it alive past the page, so it is closed
// here instead of relying on its destruction.
StoreUserDetailPage::~StoreUserDetailPage() { cubit_->close(); }

// Before data arrives an empty list is merged with the catalog given at construction, so callers
// need no check of their own.
QList<StoreRoleWithPermissions> StoreUserDetailPage::roleChoices() const {
    const auto *data = detailDataOf(cubit_->state());
    return mergeRoles(data ? data->availableRoles : QList<StoreRoleWithPermissions>{}, catalog_, false);
}

void StoreUserDetailPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // 0 below 720, 1 from 720 and 2 from 900, the widths where the header and the card grid
    // change. Only a change of class rebuilds: 700 to 719 does nothing, 719 to 720 renders again.
    // render stores the same formula, so the two must stay alike.
    const int widthClass = (width() >= 720 ? 1 : 0) + (width() >= 900 ? 1 : 0);
    if (widthClass != renderedWidthClass_) render();
}

void StoreUserDetailPage::render() {
    const auto &state = cubit_->state();
    renderedWidthClass_ = (width() >= 720 ? 1 : 0) + (width() >= 900 ? 1 : 0);
    // render can run from a click inside the old tree, such as the bulk toggle or a group head.
    // Deleting the tree at once would destroy the sender during its own signal, so it is hidden
    // now and deleted later.
    if (content_) {
        column_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    // These point into the old tree. They stay null in the loading and error views, and fillChips
    // relies on that to know there are no chips to fill.
    scrim_ = nullptr;
    header_ = nullptr;
    headBlock_ = nullptr;
    chipsHost_ = nullptr;
    selectedCount_ = nullptr;
    content_ = new QWidget(this);
    column_->addWidget(content_);
    auto *layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto *data = detailDataOf(state);
    // Without data a failed load fills the page with its message, and whatever else the state is
    // shows as loading. Errors of single actions come through react instead.
    if (!data) {
        if (const auto *error = std::get_if<StoreUserDetailError>(&state)) {
            auto *bar = new QLabel(i18n(QStringLiteral("store_users.detail.title")), content_);
            bar->setAlignment(Qt::AlignCenter);
            bar->setMinimumHeight(56);
            bar->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; font-weight: 700; font-size: 17px; }")
                                   .arg(css(roleColors().primary), css(roleColors().onPrimary)));
            layout->addWidget(bar);
            auto *message = new QLabel(error->message, content_);
            message->setObjectName(QStringLiteral("errorMessage"));
            message->setAlignment(Qt::AlignCenter);
            layout->addWidget(message, 1);
        } else {
            auto *loading = new QLabel(i18n(QStringLiteral("store_users.detail.loading")), content_);
            loading->setObjectName(QStringLiteral("detailLoading"));
            loading->setAlignment(Qt::AlignCenter);
            layout->addWidget(loading, 1);
        }
        return;
    }
    // Two degrees of waiting: busy covers the page and locks its controls, while a role update
    // only marks the chips whose ids it lists.
    const bool busy = std::holds_alternative<StoreUserDetailActionLoading>(state);
    const auto *updating = std::get_if<StoreUserDetailRolesUpdating>(&state);
    const QStringList updatingIds = updating ? updating->updatingRoleIds : QStringList{};

    auto *scroll = new QScrollArea(content_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget(scroll);
    auto *innerColumn = new QVBoxLayout(inner);
    // Must run before the test of headBlock_ below, which it sets as a side effect.
    auto *head = header(*data, busy);
    header_ = new CollapsingHeader(scroll, head, nullptr, {kHeaderExpanded, kHeaderCollapsed, 0});
    if (headBlock_) {
        // From 720 the block is attached in slide mode and keeps its sizes; below that it is in
        // fit mode, and fitHeader resizes its parts.
        header_->setContent(headBlock_, kHeaderCollapsed, width() >= 720 ? CollapsingHeader::Fit::slide
                                                                          : CollapsingHeader::Fit::fit);
        connect(header_, &CollapsingHeader::extentChanged, this, [this](int extent) { fitHeader(extent); });
        // Fits the first height at once, without waiting for a change to be signalled.
        fitHeader(header_->extent());
    }
    // The top margin leaves room for the header, so the first card starts below it.
    innerColumn->setContentsMargins(0, header_->contentTop(), 0, 24);
    auto *cards = new QGridLayout;
    cards->setContentsMargins(16, 16, 16, 0);
    cards->setSpacing(16);
    auto *contact = contactCard(data->detail.user);
    // The roles card is guarded as a whole, while in the permissions card only the grant and
    // revoke controls are.
    auto *rolesBox = guarded(rolesCard(*data, updatingIds, busy), "assign", inner);
    rolesBox->setObjectName(QStringLiteral("rolesCardGuard"));
    auto *permissions = permissionsCard(*data, busy);
    // Each column ends in its own stretch, so a short contact card is not pulled to the height of
    // a long permission list. Below 900 the same cards stack in one column.
    if (width() >= 900) {
        auto *left = new QVBoxLayout;
        left->addWidget(contact);
        left->addWidget(rolesBox);
        left->addStretch();
        cards->addLayout(left, 0, 0);
        auto *right = new QVBoxLayout;
        right->addWidget(permissions);
        right->addStretch();
        cards->addLayout(right, 0, 1);
    } else {
        cards->addWidget(contact, 0, 0);
        cards->addWidget(rolesBox, 1, 0);
        cards->addWidget(permissions, 2, 0);
    }
    innerColumn->addLayout(cards);
    innerColumn->addStretch();
    scroll->setWidget(inner);
    layout->addWidget(scroll);

    if (busy) {
        // In no layout, so its geometry is set by hand and raise puts it over the scroll area,
        // where it takes the clicks meant for the controls beneath. The lower bound of 1 keeps the
        // size non-empty while the page has none yet.
        scrim_ = new QWidget(content_);
        scrim_->setObjectName(QStringLiteral("processingLayer"));
        scrim_->setAttribute(Qt::WA_StyledBackground);
        scrim_->setStyleSheet(QStringLiteral("QWidget#processingLayer { background: rgba(0, 0, 0, 115); }"));
        auto *centre = new QVBoxLayout(scrim_);
        auto *box = new QLabel(QStringLiteral("⟳  ") + i18n(QStringLiteral("store_users.detail.processing")), scrim_);
        box->setStyleSheet(QStringLiteral("QLabel { background: white; border-radius: 12px; padding: 16px 24px; }"));
        centre->addWidget(box, 0, Qt::AlignCenter);
        scrim_->setGeometry(0, 0, std::max(width(), 1), std::max(height(), 1));
        scrim_->raise();
    }
}

// Returns the background with the toolbar, and sets headBlock_ and the pointers fitHeader works
// on. The block is a child of head but in none of its layouts; render hands it to the collapsing
// header.
QWidget *StoreUserDetailPage::header(const StoreUserDetailData &data, bool busy) {
    const auto &c = roleColors();
    const StoreUser &user = data.detail.user;
    const bool wide = width() >= 720;
    auto *head = new QWidget;
    head->setObjectName(QStringLiteral("detailHeader"));
    head->setAttribute(Qt::WA_StyledBackground);
    head->setStyleSheet(QStringLiteral("QWidget#detailHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); }"
                                       " QWidget#detailHeader QLabel { color: %3; }")
                            .arg(css(c.primary), css(c.primary.lighter(115)), css(c.onPrimary)));
    auto *column = new QVBoxLayout(head);
    column->setContentsMargins(0, 0, 0, 0);
    auto *toolbar = new HeaderToolbar(this, c.onPrimary, kHeaderCollapsed, {8, 4, 8, 4}, head);
    // While an action runs the menu is left out altogether; the edit button of the wide layout
    // stays and is disabled.
    if (!busy) {
        auto *menuButton = toolbar->makeMenuButton(QStringLiteral("detailMenu"));
        auto *menu = menuButton->menu();
        menu->addAction(i18n(QStringLiteral("store_users.detail.menu.edit_info")), this, [this] { openEditDialog(); })
            ->setObjectName(QStringLiteral("edit"));
        menu->addAction(i18n(QStringLiteral("store_users.detail.menu.change_status")), this, [this] { openStatusDialog(); })
            ->setObjectName(QStringLiteral("change_status"));
        menu->addAction(i18n(QStringLiteral("store_users.detail.menu.reset_password")), this, [this] { openResetPasswordDialog(); })
            ->setObjectName(QStringLiteral("reset_password"));
        menu->addSeparator();
        menu->addAction(i18n(QStringLiteral("store_users.detail.menu.delete_user")), this, [this] { openDeleteDialog(); })
            ->setObjectName(QStringLiteral("delete"));
        toolbar->addTrailing(guarded(menuButton, "manage", toolbar));
    }
    column->addWidget(toolbar);
    // Keeps the toolbar at the top while the header's height changes.
    column->addStretch();

    // The member's block below the toolbar: the header places and sizes it as it collapses.
    auto *block = new QWidget(head);
    block->setObjectName(QStringLiteral("memberBlock"));
    auto *avatar = userAvatar(user, 44, QColor(255, 255, 255, 46), c.onPrimary, block);
    auto *name = new QLabel(user.fullName(), block);
    name->setObjectName(QStringLiteral("memberName"));
    name->setStyleSheet(QStringLiteral("QLabel { font-size: 22px; font-weight: 700; }"));
    auto *handle = new QLabel(QLatin1Char('@') + user.userName, block);
    handle->setObjectName(QStringLiteral("memberHandle"));
    auto *badgeBox = new QWidget(block);
    badgeBox->setObjectName(QStringLiteral("memberBadges"));
    auto *badges = new QHBoxLayout(badgeBox);
    badges->setContentsMargins(0, 0, 0, 0);
    badges->addWidget(new UserStatusBadge(user.status, badgeBox));
    // Every role granted now, not the one the record names: a grant or revoke shows at once.
    for (const auto &role : data.roles) {
        // A role without a name would draw an empty pill.
        if (role.name.isEmpty()) continue;
        auto *pill = role_widgets::pill(role.name, QColor(255, 255, 255, 46), c.onPrimary, 10, badgeBox);
        pill->setObjectName(QStringLiteral("memberRole"));
        pill->setProperty("roleId", role.id);
        badges->addWidget(pill);
    }
    if (user.mustChangePassword.value_or(false)) {
        auto *mark = new QLabel(QStringLiteral("🔒"), badgeBox);
        mark->setObjectName(QStringLiteral("mustChangeMark"));
        mark->setToolTip(i18n(QStringLiteral("store_users.detail.contact.must_change_password")));
        badges->addWidget(mark);
    }
    headBlock_ = block;
    if (wide) {
        auto *row = new QHBoxLayout(block);
        row->setContentsMargins(16, 0, 16, 16);
        row->addWidget(avatar, 0, Qt::AlignBottom);
        auto *texts = new QVBoxLayout;
        texts->addStretch();
        texts->addWidget(name);
        texts->addWidget(handle);
        badges->addStretch();
        texts->addWidget(badgeBox);
        row->addLayout(texts, 1);
        auto *edit = new QPushButton(QStringLiteral("✎ ") + i18n(QStringLiteral("store_users.detail.menu.edit_info")), block);
        edit->setObjectName(QStringLiteral("editInfo"));
        edit->setEnabled(!busy);
        connect(edit, &QPushButton::clicked, this, [this] { openEditDialog(); });
        row->addWidget(guarded(edit, "manage", block), 0, Qt::AlignBottom);
        // Null switches fitHeader off for the wide layout. The name, handle and badge pointers
        // count only while headAvatar_ is set, so the narrow branch must set all four together.
        headAvatar_ = nullptr;
    } else {
        auto *blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(16, 0, 16, 8);
        blockColumn->setSpacing(4);
        blockColumn->addStretch();
        blockColumn->addWidget(avatar, 0, Qt::AlignHCenter);
        name->setAlignment(Qt::AlignCenter);
        handle->setAlignment(Qt::AlignCenter);
        blockColumn->addWidget(name);
        blockColumn->addWidget(handle);
        blockColumn->addWidget(badgeBox, 0, Qt::AlignHCenter);
        blockColumn->addStretch();
        headAvatar_ = avatar;
        headName_ = name;
        headHandle_ = handle;
        headBadges_ = badgeBox;
    }
    return head;
}

// Gives the avatar radius, the name and handle sizes, and whether the badges show. The limits are
// inclusive: 240 gives 44, 22 and 14 with badges, 239 gives 34, 18 and 12 without, and 209 gives
// 28, 15 and 12.
StoreUserDetailPage::HeaderStep StoreUserDetailPage::headerStepAt(int extent) {
    if (extent >= 240) return {44, 22, 14, true};
    if (extent >= 210) return {34, 18, 12, false};
    return {28, 15, 12, false};
}

// Under 720 wide the block follows the header's height in steps; below the last step it
// shrinks as a whole until it fits what is left under the toolbar.
void StoreUserDetailPage::fitHeader(int extent) {
    if (!headAvatar_) return;
    const HeaderStep step = headerStepAt(extent);
    // What is left under the toolbar, less 8, the bottom margin header gives the narrow block.
    const int room = extent - kHeaderCollapsed - 8;
    const int natural = step.avatarRadius * 2 + step.namePixels + step.handlePixels + 20 +
                        (step.badges ? headBadges_->sizeHint().height() + 4 : 0);
    // In the last step natural is 56 + 15 + 12 + 20 = 103. A room of 52 then gives a scale of
    // about 0.5: radius 14, name 7, handle 6. Negative room counts as 0. The larger steps are
    // scaled in the same way when their room falls short.
    const double scale = room >= natural ? 1.0 : std::max(room, 0) / double(natural);
    // Never below 1, so the styles below do not ask for a font or radius of 0 pixels.
    const auto scaled = [scale](int pixels) { return std::max(1, int(pixels * scale)); };
    // In the last step a room of 20 gives about 0.194 and hides the block, while 21 gives about
    // 0.204 and shows it.
    headBlock_->setVisible(scale > 0.2);
    // The corner radius in the style is half the side set here, which keeps the avatar round, so
    // both must come from the same scaled value.
    const int radius = scaled(step.avatarRadius);
    headAvatar_->setFixedSize(radius * 2, radius * 2);
    headAvatar_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; font-weight: 800; font-size: %4px; }")
                                   .arg(css(QColor(255, 255, 255, 46)), css(roleColors().onPrimary))
                                   .arg(radius)
                                   .arg(scaled(16)));
    headName_->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; font-weight: 700; }").arg(scaled(step.namePixels)));
    headHandle_->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; }").arg(scaled(step.handlePixels)));
    headBadges_->setVisible(step.badges);
}

QWidget *StoreUserDetailPage::contactCard(const StoreUser &user) {
    QVBoxLayout *body = nullptr;
    auto *frame = card(QStringLiteral("contactCard"), QStringLiteral("✉"), i18n(QStringLiteral("store_users.detail.contact.title")), &body);
    // An email or phone that is missing or empty gets no row.
    if (user.email && !user.email->isEmpty())
        body->addWidget(infoRow(QStringLiteral("✉"), i18n(QStringLiteral("store_users.fields.email")), *user.email));
    if (user.phoneNumber && !user.phoneNumber->isEmpty())
        body->addWidget(infoRow(QStringLiteral("☎"), i18n(QStringLiteral("store_users.fields.phone")), *user.phoneNumber));
    body->addWidget(infoRow(QStringLiteral("@"), i18n(QStringLiteral("store_users.fields.username")), QLatin1Char('@') + user.userName));
    // Only a date the server sent: never the moment the record was read.
    if (user.createdAt) {
        // Written as day, month and year without padding: 5 March 2024 reads 5/3/2024.
        const QDate day = user.createdAt->date();
        body->addWidget(infoRow(QStringLiteral("📅"), i18n(QStringLiteral("store_users.detail.contact.joined")),
                                QStringLiteral("%1/%2/%3").arg(day.day()).arg(day.month()).arg(day.year())));
    }
    if (user.mustChangePassword.value_or(false))
        body->addWidget(infoRow(QStringLiteral("⚠"), i18n(QStringLiteral("store_users.detail.contact.note")),
                                i18n(QStringLiteral("store_users.detail.contact.must_change_password")), roleColors().tertiary));
    return frame;
}

QList<StoreRoleWithPermissions> StoreUserDetailPage::shownRoles() const {
    // Blanks around the query and letter case do not count: " ADM" finds a role named Admin, or
    // one whose code contains adm.
    const QString query = search_.trimmed().toLower();
    QList<StoreRoleWithPermissions> shown;
    for (const auto &role : roleChoices())
        if (query.isEmpty() || role.name.toLower().contains(query) || role.code.toLower().contains(query)) shown << role;
    // The comparison goes by character code, so capitals come first: Zone sorts ahead of admin.
    // Roles with equal names keep their merged order.
    std::stable_sort(shown.begin(), shown.end(), [](const auto &a, const auto &b) { return a.name < b.name; });
    return shown;
}

// Builds the fixed parts of the card and an empty chip host, then leaves the chips to fillChips.
// That method reads the state itself, which is why data goes unused here.
QWidget *StoreUserDetailPage::rolesCard(const StoreUserDetailData &data, const QStringList &updating, bool busy) {
    auto *toggle = new QToolButton;
    toggle->setObjectName(QStringLiteral("bulkToggle"));
    toggle->setText(bulk_ ? QStringLiteral("✕") : QStringLiteral("☰"));
    toggle->setToolTip(i18n(bulk_ ? QStringLiteral("common.close") : QStringLiteral("store_users.detail.change_role.bulk")));
    toggle->setEnabled(!busy);
    connect(toggle, &QToolButton::clicked, this, [this] { setBulkMode(!bulk_); });
    QVBoxLayout *body = nullptr;
    auto *frame = card(QStringLiteral("rolesCard"), QStringLiteral("🛡"), i18n(QStringLiteral("store_users.detail.role.title")), &body, toggle);
    auto *search = new QLineEdit(search_, frame);
    search->setObjectName(QStringLiteral("roleSearch"));
    search->setPlaceholderText(i18n(QStringLiteral("store_users.detail.change_role.search")));
    // A full render would replace this line edit at each key and lose its focus and cursor, so
    // only the chips are refilled. search_ gives the field its text again after a later render.
    connect(search, &QLineEdit::textChanged, this, [this](const QString &text) {
        search_ = text;
        fillChips();
    });
    body->addWidget(search);
    if (bulk_) {
        selectedCount_ = new QLabel(frame);
        selectedCount_->setObjectName(QStringLiteral("bulkCount"));
        body->addWidget(selectedCount_);
        auto *actions = new QHBoxLayout;
        // clear only empties the selection on the page, while clear_all revokes the member's roles
        // whatever is selected.
        const QList<QPair<QString, std::function<void()>>> buttons = {
            {QStringLiteral("common.select_all"), [this] { selectAllShownRoles(); }},
            {QStringLiteral("common.clear"), [this] { selection_.clear(); fillChips(); }},
            {QStringLiteral("common.grant"), [this] { bulkGrant(); }},
            {QStringLiteral("common.remove"), [this] { bulkRemove(); }},
            {QStringLiteral("common.clear_all"), [this] { detached(cubit_->revokeAllRoles(userId_), kDetailLog); }},
        };
        for (const auto &[key, action] : buttons) {
            auto *button = new QPushButton(i18n(key), frame);
            // The part after the dot: common.select_all is named select_all. fillChips finds the
            // buttons by these names to enable them, so a changed key needs a change there too.
            button->setObjectName(key.section(QLatin1Char('.'), 1));
            connect(button, &QPushButton::clicked, this, action);
            actions->addWidget(button);
        }
        actions->addStretch();
        body->addLayout(actions);
    }
    chipsHost_ = new QWidget(frame);
    chipsHost_->setObjectName(QStringLiteral("roleChips"));
    // Kept on the host because fillChips also runs from typing and selecting, where this list is
    // not at hand. It must be set before the call below.
    chipsHost_->setProperty("updating", updating);
    chipsHost_->setProperty("busy", busy || !updating.isEmpty());
    chipsHost_->setEnabled(!busy);
    // Installs itself as the host's layout. fillChips casts that layout to a grid without a test,
    // so no other kind may stand here.
    new QGridLayout(chipsHost_);
    body->addWidget(chipsHost_);
    Q_UNUSED(data);
    fillChips();
    return frame;
}

void StoreUserDetailPage::fillChips() {
    if (!chipsHost_) return;
    const auto *data = detailDataOf(cubit_->state());
    if (!data) return;
    auto *grid = static_cast<QGridLayout *>(chipsHost_->layout());
    while (auto *item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QSet<QString> granted;
    for (const auto &role : data->roles) granted.insert(role.id);
    const QStringList updating = chipsHost_->property("updating").toStringList();
    const auto shown = shownRoles();
    const auto &c = roleColors();
    // Counts the whole selection, including roles the search hides at the moment.
    if (selectedCount_)
        selectedCount_->setText(i18n(QStringLiteral("store_users.detail.change_role.selected")) + QStringLiteral(": ") +
                                QString::number(selection_.size()));
    // Outside bulk mode the buttons do not exist and findChild returns null. clear, grant and
    // remove need a selection; clear_all needs a role the member holds.
    if (auto *frame = chipsHost_->parentWidget()) {
        if (auto *selectAll = frame->findChild<QPushButton *>(QStringLiteral("select_all"))) selectAll->setEnabled(!shown.isEmpty());
        for (const char *name : {"clear", "grant", "remove"})
            if (auto *button = frame->findChild<QPushButton *>(QString::fromLatin1(name))) button->setEnabled(!selection_.isEmpty());
        if (auto *clearAll = frame->findChild<QPushButton *>(QStringLiteral("clear_all"))) clearAll->setEnabled(!data->roles.isEmpty());
    }
    if (shown.isEmpty()) {
        auto *none = new QLabel(i18n(QStringLiteral("common.no_data_available")), chipsHost_);
        none->setObjectName(QStringLiteral("noRoleChoices"));
        grid->addWidget(none, 0, 0);
        return;
    }
    for (int i = 0; i < shown.size(); ++i) {
        const auto &role = shown.at(i);
        const bool isGranted = granted.contains(role.id);
        const bool spinning = updating.contains(role.id);
        // In bulk mode the fill marks what is selected, otherwise what is held. The tick in the
        // text marks held roles in both modes, except while a chip shows the update sign.
        const bool selected = bulk_ ? selection_.contains(role.id) : isGranted;
        auto *chip = new QPushButton(chipsHost_);
        chip->setObjectName(QStringLiteral("roleChip"));
        chip->setProperty("roleId", role.id);
        chip->setProperty("granted", isGranted);
        chip->setText((spinning ? QStringLiteral("⟳ ") : isGranted ? QStringLiteral("✔ ") : QStringLiteral("○ ")) + role.name);
        chip->setEnabled(!spinning);
        // Each fill with its own ink: the application's button text is white.
        const QColor fill = selected ? (bulk_ ? c.primaryContainer : c.secondaryContainer) : c.surfaceContainerLow;
        const QColor ink = selected ? (bulk_ ? c.onPrimaryContainer : c.onSecondaryContainer) : c.onSurface;
        chip->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 14px; padding: 5px 12px; border: 1px solid %3; }")
                .arg(css(fill), css(ink), css(c.outlineVariant)));
        // Copied for the handler, as role refers into a list that ends with this call. Outside
        // bulk mode the drawn state decides the direction: a held role is revoked, another is
        // granted.
        const QString id = role.id;
        connect(chip, &QPushButton::clicked, this, [this, id, isGranted] {
            if (bulk_) {
                toggleBulkSelection(id);
                return;
            }
            detached(changeRoles(QPointer<StoreUserDetailPage>(this), {id}, !isGranted, false), kDetailLog);
        });
        // Three chips to a row: index 4 lands in row 1, column 1.
        grid->addWidget(chip, i / 3, i % 3);
    }
}

// Entering and leaving both start from an empty selection. A full render is needed because the
// count and the bulk buttons exist only in bulk mode.
void StoreUserDetailPage::setBulkMode(bool on) {
    bulk_ = on;
    selection_.clear();
    render();
}

// Changes the page's own selection; nothing is sent until bulkGrant or bulkRemove.
void StoreUserDetailPage::toggleBulkSelection(const QString &roleId) {
    if (selection_.contains(roleId)) selection_.removeAll(roleId);
    else selection_ << roleId;
    fillChips();
}

// Replaces the selection rather than adding to it, so a role picked earlier that the search now
// hides is dropped.
void StoreUserDetailPage::selectAllShownRoles() {
    selection_.clear();
    for (const auto &role : shownRoles()) selection_ << role.id;
    fillChips();
}

void StoreUserDetailPage::bulkGrant() { bulkChange(true); }

void StoreUserDetailPage::bulkRemove() { bulkChange(false); }

// The selected roles that the change would alter; when none, a note and nothing is sent.
void StoreUserDetailPage::bulkChange(bool grant) {
    const auto *data = detailDataOf(cubit_->state());
    if (!data) return;
    QSet<QString> granted;
    for (const auto &role : data->roles) granted.insert(role.id);
    QStringList ids;
    // Keeps the ids whose held state differs from the wanted one. With A held and both A and B
    // selected, a grant sends B and a removal sends A.
    for (const auto &id : selection_)
        if (granted.contains(id) != grant) ids << id;
    if (ids.isEmpty()) {
        AppMessage::info(this, i18n(grant ? QStringLiteral("store_users.detail.change_role.nothing_to_grant")
                                          : QStringLiteral("store_users.detail.change_role.nothing_to_revoke")));
        return;
    }
    detached(changeRoles(QPointer<StoreUserDetailPage>(this), ids, grant, true), kDetailLog);
}

// Serves single chips and bulk changes alike. It works through the page pointer rather than this,
// because the page may be destroyed during either wait; the pointer is tested again after each
// one.
QCoro::Task<> StoreUserDetailPage::changeRoles(QPointer<StoreUserDetailPage> page, QStringList roleIds, bool grant, bool fromSelection) {
    if (!page) co_return;
    const auto *data = detailDataOf(page->cubit_->state());
    if (!data) co_return;
    // Only a grant may ask. The catalog is appended to the merged choices so that rights listed
    // there are found even when the merged entry has none.
    if (const auto question = grant ? grantQuestion(*data, page->roleChoices() + page->catalog_, roleIds) : std::nullopt) {
        QPointer<ModalSheet> sheet = askBeforeAction(page, *question);
        if (!sheet) co_return;
        auto answering = sheet->result();
        // An empty answer converts to false, so only a clear yes goes on. The state may have
        // changed during the wait, so data is not used after it.
        const bool confirmed = (co_await std::move(answering)).toBool();
        if (!confirmed || !page) co_return;
    }
    // This copy of the shared pointer keeps the holder alive through the request even if the page
    // goes away meanwhile.
    const auto cubit = page->cubit_;
    auto changing = grant ? cubit->grantRoles(page->userId_, roleIds) : cubit->revokeRoles(page->userId_, roleIds);
    co_await std::move(changing);
    if (!page || !fromSelection) co_return;
    // Only the ids sent leave the selection; roles the change did not concern, or picked during
    // the request, stay selected.
    for (const auto &id : roleIds) page->selection_.removeAll(id);
    page->fillChips();
}

QWidget *StoreUserDetailPage::permissionsCard(const StoreUserDetailData &data, bool busy) {
    const auto &c = roleColors();
    QVBoxLayout *body = nullptr;
    auto *frame = card(QStringLiteral("permissionsCard"), QStringLiteral("🔑"), i18n(QStringLiteral("store_users.detail.permissions.title")), &body);
    auto *top = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("Direct permissions"), frame);
    title->setStyleSheet(QStringLiteral("QLabel { font-weight: 600; }"));
    auto *hint = new QLabel(data.directPermissions.isEmpty() ? QStringLiteral("Direct overrides are not assigned yet.")
                                                             : QStringLiteral("Tap grant to add overrides or use remove on each permission."),
                            frame);
    hint->setObjectName(QStringLiteral("directHint"));
    hint->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(hint);
    top->addLayout(texts, 1);
    if (!data.directPermissions.isEmpty()) {
        auto *count = role_widgets::pill(QString::number(data.directPermissions.size()), c.primaryContainer, c.onPrimaryContainer, 11, frame);
        count->setObjectName(QStringLiteral("directCount"));
        top->addWidget(count);
    }
    auto *grant = new QPushButton(QStringLiteral("+ Grant"), frame);
    grant->setObjectName(QStringLiteral("grantPermissions"));
    grant->setEnabled(!busy);
    connect(grant, &QPushButton::clicked, this, [this] { detached(openGrantSheet(), kDetailLog); });
    top->addWidget(guarded(grant, "assign", frame));
    body->addLayout(top);

    // Summed over the groups drawn below, so this total agrees with the number on each group head.
    // The effective count is taken from the member's permission list instead.
    qsizetype direct = 0;
    for (const auto &group : data.permissionGroups) direct += group.permissions.size();
    auto *summary = new QHBoxLayout;
    auto *effective = role_widgets::pill(QStringLiteral("Effective: %1").arg(data.detail.permissions.size()), c.secondaryContainer,
                                  c.onSecondaryContainer, 11, frame);
    effective->setObjectName(QStringLiteral("effectiveCount"));
    auto *directPill = role_widgets::pill(QStringLiteral("Direct: %1").arg(direct), c.tertiaryContainer, c.onTertiaryContainer, 11, frame);
    directPill->setObjectName(QStringLiteral("directTotal"));
    summary->addWidget(effective);
    summary->addWidget(directPill);
    summary->addStretch();
    body->addLayout(summary);

    if (data.permissionGroups.isEmpty()) {
        auto *none = new QLabel(QStringLiteral("No direct permissions assigned"), frame);
        none->setObjectName(QStringLiteral("noDirect"));
        none->setAlignment(Qt::AlignCenter);
        body->addWidget(none);
    }
    for (const auto &group : data.permissionGroups) {
        auto *head = new QPushButton(frame);
        head->setObjectName(QStringLiteral("directGroup"));
        head->setFlat(true);
        // The set holds the closed groups, so a group seen for the first time is open. Its key is
        // the raw resource, not the title shown.
        const bool open = !collapsed_.contains(group.resource);
        QStringList modules;
        for (const auto &module : group.modules) modules << titleize(module);
        // A group order_items with 3 permissions and the modules sales and stock reads "▾ Order
        // Items   [3]", with "Sales • Stock" on a second line.
        head->setText(QStringLiteral("%1 %2   [%3]%4")
                          .arg(open ? QStringLiteral("▾") : QStringLiteral("▸"), titleize(group.resource))
                          .arg(group.permissions.size())
                          .arg(modules.isEmpty() ? QString() : QStringLiteral("\n") + modules.join(QStringLiteral(" • "))));
        head->setStyleSheet(QStringLiteral("QPushButton { text-align: left; font-weight: 600; padding: 6px; }"));
        const QString resource = group.resource;
        connect(head, &QPushButton::clicked, this, [this, resource] {
            // remove returns false when the group was not in the set, which makes this one line a
            // toggle.
            if (!collapsed_.remove(resource)) collapsed_.insert(resource);
            render();
        });
        body->addWidget(head);
        if (!open) continue;
        for (const auto &p : group.permissions) {
            auto *row = new QHBoxLayout;
            auto *dot = new QLabel(QStringLiteral("●"), frame);
            dot->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(css(dotColor(p.action))));
            auto *words = new QVBoxLayout;
            auto *key = new QLabel(p.permission, frame);
            key->setStyleSheet(QStringLiteral("QLabel { font-family: monospace; }"));
            words->addWidget(key);
            words->addWidget(new QLabel(p.module + QStringLiteral(" • ") + p.action, frame));
            auto *revoke = new QToolButton(frame);
            revoke->setObjectName(QStringLiteral("revokePermission"));
            revoke->setProperty("permissionId", p.id);
            revoke->setText(QStringLiteral("⊖"));
            revoke->setToolTip(QStringLiteral("Revoke"));
            revoke->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; font-size: 16px; }").arg(css(c.error)));
            revoke->setEnabled(!busy);
            // Copied for the handler, because p refers to data that a later state may replace.
            const QString id = p.id;
            connect(revoke, &QToolButton::clicked, this, [this, id] { detached(cubit_->revokePermissions(userId_, {id}), kDetailLog); });
            row->addWidget(dot);
            row->addLayout(words, 1);
            // Only the button is guarded, so the permission itself stays readable without the
            // assign right.
            row->addWidget(guarded(revoke, "assign", frame));
            body->addLayout(row);
        }
    }
    return frame;
}

QCoro::Task<> StoreUserDetailPage::openGrantSheet() {
    // The page may be destroyed while the sheet is open; self is then null, and it is tested
    // before cubit_ and userId_ are used again.
    QPointer<StoreUserDetailPage> self(this);
    // The ids held as the sheet opens: they are passed to it and are the base for the comparison
    // after it closes.
    QStringList current;
    if (const auto *data = detailDataOf(cubit_->state()))
        for (const auto &p : data->directPermissions) current << p.id;
    auto showing = AssignPermissionsSheet::show(this, current);
    const auto chosen = co_await std::move(showing);
    // No value means there is no choice to apply. An empty list is a choice, and takes away the
    // direct permissions in current.
    if (!self || !chosen) co_return;
    QStringList added, removed;
    for (const auto &id : *chosen)
        if (!current.contains(id)) added << id;
    for (const auto &id : current)
        if (!chosen->contains(id)) removed << id;
    if (added.isEmpty() && removed.isEmpty()) co_return;
    // One request in each case. From a, b to b, c the whole choice b, c is assigned; from a to a,
    // b only b is granted; from a, b to b only a is revoked.
    QCoro::Task<> change = !removed.isEmpty() && !added.isEmpty() ? cubit_->assignPermissions(userId_, *chosen)
                           : !added.isEmpty()                     ? cubit_->grantPermissions(userId_, added)
                                                                  : cubit_->revokePermissions(userId_, removed);
    // No member is used after this wait, so self needs no second test.
    co_await std::move(change);
}

// Handles only the outcome of an action; the other states are fully shown by render.
void StoreUserDetailPage::react(const StoreUserDetailState &state) {
    if (const auto *success = std::get_if<StoreUserDetailActionSuccess>(&state)) {
        AppMessage::success(this, success->message);
        // A success whose message contains deleted, in small letters, also ends the page. The
        // signal goes out first, while the page is still in place; with no navigator found, the
        // signal is all that happens.
        if (success->message.contains(QLatin1String("deleted"))) {
            Q_EMIT deleted();
            if (auto *navigator = Navigator::of(this)) navigator->removePage(this);
        }
    } else if (const auto *error = std::get_if<StoreUserDetailActionError>(&state)) {
        AppMessage::error(this, error->message);
    }
}

} // namespace store_users

#include "moc_store_user_detail_page.cpp"
