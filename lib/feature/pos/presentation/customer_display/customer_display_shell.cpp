/*
 * Fills its window with the customer screen and keeps the mouse away from it. The screen is
 * transparent to mouse events, so presses and wheel turns land on the shell, whose handlers accept
 * them and do nothing else.
 */
#include "feature/pos/presentation/customer_display/customer_display_shell.h"

#include "feature/pos/presentation/customer_display/customer_display_screen.h"

#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace pos {

CustomerDisplayShell::CustomerDisplayShell(std::shared_ptr<CustomerDisplayController> controller, QWidget *parent)
    : QWidget(parent), screen_(new CustomerDisplayScreen(std::move(controller), this)) {
    setObjectName(QStringLiteral("CustomerDisplayShell"));
    // Presses, wheels and drags reach the shell, never the screen's parts.
    screen_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen_);
}

// Accepting ends the event here; an ignored one would be passed on to a parent widget.
void CustomerDisplayShell::mousePressEvent(QMouseEvent *event) { event->accept(); }
void CustomerDisplayShell::mouseDoubleClickEvent(QMouseEvent *event) { event->accept(); }
void CustomerDisplayShell::wheelEvent(QWheelEvent *event) { event->accept(); }

} // namespace pos

#include "moc_customer_display_shell.cpp"
