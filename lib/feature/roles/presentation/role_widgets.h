#pragma once

#include "core/theme/app_theme.h"
#include "feature/roles/domain/role.h"

#include <QLabel>
#include <QPair>

class QPushButton;
class QVBoxLayout;
class QWidget;

namespace roles {

// The colour scheme the roles and staff screens draw with.
const AppColorScheme &roleColors();
QString css(const QColor &color);

// A rounded pill with `text` on `fill`.
QLabel *pill(const QString &text, const QColor &fill, const QColor &textColor, int fontPx = 11, QWidget *parent = nullptr);

// Fill and text colours of an action by its kind: read, create, update, delete, other.
QPair<QColor, QColor> actionColors(const QString &action);
// The action text on its colour, in small bold letters.
QLabel *actionChip(const QString &action, int fontPx = 10, QWidget *parent = nullptr);

// The status pill of a role.
class RoleStatusBadge final : public QLabel {
    Q_OBJECT
public:
    RoleStatusBadge(RoleStatus status, bool compact, QWidget *parent = nullptr);
    RoleStatus status() const { return status_; }

private:
    RoleStatus status_;
};

// A dialog's content: a bold title, the body and a row of buttons at the end.
QWidget *dialogContent(const QString &objectName, const QString &title, QWidget *body, const QList<QWidget *> &buttons);
// A flat text button and a filled one.
QPushButton *textButton(const QString &text, const QString &objectName, QWidget *parent = nullptr);
QPushButton *filledButton(const QString &text, const QString &objectName, const QColor &fill, const QColor &onFill,
                          QWidget *parent = nullptr);

// A filled action at the bottom end of `column`, shown only with the permission.
QPushButton *addGuardedAction(QVBoxLayout *column, const QString &text, const QString &objectName,
                              const QString &resource, const QString &action, QWidget *parent);

// The first character upper-cased; the empty text stays empty.
QString capitalize(const QString &text);

} // namespace roles
