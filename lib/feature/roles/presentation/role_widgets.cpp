/*
 * Builds the coloured status label of a role, setting text, colours and size once in the
 * constructor.
 */
#include "feature/roles/presentation/role_widgets.h"

#include "core/i18n/i18n.h"

namespace roles {

RoleStatusBadge::RoleStatusBadge(RoleStatus status, bool compact, QWidget *parent) : QLabel(parent), status_(status) {
    setObjectName(QStringLiteral("RoleStatusBadge"));
    const auto &c = roleColors();
    // A status other than active gets the inactive text and colours.
    const bool active = status == RoleStatus::active;
    setText(i18n(active ? QStringLiteral("roles.status.active") : QStringLiteral("roles.status.inactive")));
    // Compact gives 2px by 7px padding and a 10px font, otherwise 4px by 9px and 11px.
    setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: %3px %4px;"
                                 " font-size: %5px; font-weight: 600; }")
                      .arg(css(active ? c.secondaryContainer : c.surfaceContainerHighest),
                           css(active ? c.onSecondaryContainer : c.onSurfaceVariant))
                      .arg(compact ? 2 : 4)
                      .arg(compact ? 7 : 9)
                      .arg(compact ? 10 : 11));
    // Keeps a layout from stretching the coloured background beyond its text.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}


} // namespace roles

#include "moc_role_widgets.cpp"
