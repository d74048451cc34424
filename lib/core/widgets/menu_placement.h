#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QMenu;
class QWidget;

// Where the menus opened from a button go: below the button, left edges lined up; one that
// would pass the window's right edge lines up with the button's right edge, one that would pass
// its bottom opens above the button, and it never starts outside the window. All in global
// coordinates.
QPoint menuPositionWithin(const QRect &anchor, QSize menuSize, const QRect &bounds);

// `widget`'s window, in global coordinates.
QRect windowRectOf(const QWidget *widget);

// Opens `menu` (deleted once closed) from `anchor`, inside the anchor's window.
void popupMenuFrom(QMenu *menu, QWidget *anchor);

// Places `menu` by menuPositionWithin each time it shows, however it is opened (a tool
// button's own menu included).
void keepMenuInWindow(QMenu *menu, QWidget *anchor);
