/*
 * Brings the shared role widget helpers into this namespace and adds the status label, so the
 * pages here get both from one include.
 */
#pragma once

#include "feature/roles/domain/role.h"
#include "shared/role_widgets.h"

#include <QLabel>

namespace roles {

using role_widgets::actionChip;
using role_widgets::actionColors;
using role_widgets::addGuardedAction;
using role_widgets::capitalize;
using role_widgets::css;
using role_widgets::dialogContent;
using role_widgets::filledButton;
using role_widgets::pill;
using role_widgets::roleColors;
using role_widgets::textButton;

// The status pill of a role.
class RoleStatusBadge final : public QLabel {
    Q_OBJECT
public:
    RoleStatusBadge(RoleStatus status, bool compact, QWidget *parent = nullptr);
    RoleStatus status() const { return status_; }

private:
    // Only reported by status(); text and colours are fixed at construction.
    RoleStatus status_;
};

} // namespace roles
