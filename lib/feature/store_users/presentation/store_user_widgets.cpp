/*
 * Builds the small staff widgets: a coloured status pill, a round avatar label, and a clickable
 * tile that puts both together with the member's name, user name and, where present, e-mail and
 * role. Colours come from roleColors() and are written into style sheets through css(), so each
 * widget keeps the colours it was built with. The tile holds its own member value and reports a
 * left click through the callback it was given.
 */
#include "feature/store_users/presentation/store_user_widgets.h"

#include "core/i18n/i18n.h"
#include "shared/role_widgets.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace store_users {

using role_widgets::css;
using role_widgets::roleColors;

// Returns a label key rather than text; the constructor translates it when the badge is built.
UserStatusBadge::Tokens UserStatusBadge::tokens(StoreUserStatus status) {
    const auto &c = roleColors();
    switch (status) {
    case StoreUserStatus::active: return {c.secondaryContainer, c.onSecondaryContainer, QStringLiteral("store_users.status.active")};
    case StoreUserStatus::inactive:
        return {c.surfaceContainerHighest, c.onSurfaceVariant, QStringLiteral("store_users.status.inactive")};
    case StoreUserStatus::invited: return {c.tertiaryContainer, c.onTertiaryContainer, QStringLiteral("store_users.status.invited")};
    case StoreUserStatus::suspended: return {c.errorContainer, c.onErrorContainer, QStringLiteral("store_users.status.suspended")};
    }
    // Reached only by a value outside the four cases, which then looks like inactive.
    return {c.surfaceContainerHighest, c.onSurfaceVariant, QStringLiteral("store_users.status.inactive")};
}

UserStatusBadge::UserStatusBadge(StoreUserStatus status, QWidget *parent) : QLabel(parent) {
    setObjectName(QStringLiteral("UserStatusBadge"));
    const auto t = tokens(status);
    setText(i18n(t.labelKey));
    setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 9px; padding: 2px 8px; font-size: 10px;"
                                 " font-weight: 600; letter-spacing: 0.2px; }")
                      .arg(css(t.fill), css(t.text)));
    // Fixed both ways so the pill keeps the size of its text instead of stretching inside a layout
    // such as the tile's name row.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QLabel *userAvatar(const StoreUser &user, int radius, const QColor &fill, const QColor &text, QWidget *parent) {
    auto *avatar = new QLabel(parent);
    avatar->setObjectName(QStringLiteral("userAvatar"));
    // The side is twice the radius and the style sheet's corner equals the radius, which turns the
    // square into a circle: radius 22 gives a 44 by 44 label with 22px corners and 15px initials,
    // while 26 and above get 16px.
    avatar->setFixedSize(radius * 2, radius * 2);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setText(user.avatarUrl && !user.avatarUrl->isEmpty() ? QString() : user.initials());
    avatar->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; font-weight: 800; font-size: %4px; }")
                              .arg(css(fill), css(text))
                              .arg(radius)
                              .arg(radius >= 26 ? 16 : 15));
    return avatar;
}

// The arguments are moved into the members first, so the body has to read user_; the user
// parameter is already moved from.
StoreUserTile::StoreUserTile(StoreUser user, int avatarRadius, bool outlined, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), user_(std::move(user)), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("StoreUserTile"));
    setCursor(Qt::PointingHandCursor);
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    const auto &c = roleColors();
    // The selector names the tile itself, so the border and background do not spread to the labels
    // inside it.
    setStyleSheet(QStringLiteral("QWidget#StoreUserTile { background: %1; border-radius: 14px; %2 }")
                      .arg(css(c.surface), outlined ? QStringLiteral("border: 1px solid %1;").arg(css(c.outlineVariant)) : QString()));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->addWidget(userAvatar(user_, avatarRadius, c.primaryContainer, c.onPrimaryContainer, this));
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto *nameRow = new QHBoxLayout;
    auto *name = new QLabel(user_.fullName(), this);
    name->setObjectName(QStringLiteral("userName"));
    name->setStyleSheet(QStringLiteral("QLabel { font-weight: 700; font-size: 14px; }"));
    // The stretch gives the name all spare width and pushes the badge to the right edge.
    nameRow->addWidget(name, 1);
    nameRow->addWidget(new UserStatusBadge(user_.status, this));
    lines->addLayout(nameRow);
    auto *handle = new QLabel(QLatin1Char('@') + user_.userName, this);
    handle->setObjectName(QStringLiteral("userHandle"));
    handle->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(css(c.primary)));
    lines->addWidget(handle);
    if (user_.email && !user_.email->isEmpty()) {
        auto *email = new QLabel(*user_.email, this);
        email->setObjectName(QStringLiteral("userEmail"));
        email->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 12px; }").arg(css(c.onSurfaceVariant)));
        lines->addWidget(email);
    }
    if (user_.role) {
        auto *chip = role_widgets::pill(user_.role->name, c.secondaryContainer, c.onSecondaryContainer, 10, this);
        chip->setObjectName(QStringLiteral("roleChip"));
        lines->addWidget(chip);
    }
    row->addLayout(lines, 1);
    row->addWidget(new QLabel(QStringLiteral("›"), this));
}

// Other buttons are ignored, and so is a click on a tile built with an empty callback.
void StoreUserTile::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && onTap_) onTap_();
}

} // namespace store_users

#include "moc_store_user_widgets.cpp"
