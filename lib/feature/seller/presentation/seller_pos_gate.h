#pragma once

// The gate in front of the selling screen: a cashier gets an open shift of their own first.
// Shared by the rail, the home grid's POS tile and the shell's other ways in.

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class Navigator;

namespace seller {

// Without a signed-in user nothing happens. A stored shift is used only when it is open and
// belongs to the signed-in cashier; otherwise the shift set-up sheet is asked for one. With a
// shift the selling screen opens (openPosScreen). Stops when the page holding `from` goes meanwhile;
// `from` itself may go with a change of layout.
QCoro::Task<> handlePosNavigation(QPointer<QWidget> from);

// From a window width of 950 selects section 1 in the shell's content area (its first page again
// when it is the selected one already); below, pushes the
// selling screen as a full page on the application's navigator.
void openPosScreen(QWidget *context);

// The width the shell's layout rule is applied to: the window's content area.
int shellWidth(const QWidget *context);
// The outermost navigator holding `widget`: the application's, also from inside the content area.
Navigator *applicationNavigatorOf(const QWidget *widget);

} // namespace seller
