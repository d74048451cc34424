#pragma once

#include "core/theme/app_theme.h"

#include <QLabel>
#include <QPair>

class QPushButton;
class QVBoxLayout;
class QWidget;

// The look the roles and staff screens share.
namespace role_widgets {

// The colour scheme the roles and staff screens draw with.
const AppColorScheme &roleColors();
QString css(const QColor &color);

// A rounded pill with `text` on `fill`.
QLabel *pill(const QString &text, const QColor &fill, const QColor &textColor, int fontPx = 11, QWidget *parent = nullptr);

// Fill and text colours of an action by its kind: read, create, update, delete, other.
QPair<QColor, QColor> actionColors(const QString &action);
// The action text on its colour, in small bold letters.
QLabel *actionChip(const QString &action, int fontPx = 10, QWidget *parent = nullptr);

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

} // namespace role_widgets
