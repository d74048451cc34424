/*
 * Works out where a menu goes next to its anchor and keeps it inside the anchor's window. The
 * arithmetic sits in menuPositionWithin, used both for the first popup and by an event filter that
 * moves the menu again at each show.
 */
#include "core/widgets/menu_placement.h"

#include <QEvent>
#include <QMenu>
#include <QPointer>

#include <algorithm>

namespace {

// Belongs to the menu as its child and is deleted with it. The anchor may go earlier; its QPointer
// then reads null and place() leaves the menu alone.
class MenuPlacer final : public QObject {
public:
    MenuPlacer(QMenu *menu, QWidget *anchor) : QObject(menu), menu_(menu), anchor_(anchor) {
        menu->installEventFilter(this);
    }

    void place() {
        if (!menu_ || !anchor_) return;
        const QRect anchor(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size());
        menu_->move(menuPositionWithin(anchor, menu_->sizeHint().expandedTo(menu_->size()), windowRectOf(anchor_)));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == menu_ && event->type() == QEvent::Show) place();
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QMenu> menu_;
    QPointer<QWidget> anchor_;
};

} // namespace

QPoint menuPositionWithin(const QRect &anchor, QSize menuSize, const QRect &bounds) {
    const int right = bounds.x() + bounds.width();
    const int bottom = bounds.y() + bounds.height();
    int x = anchor.x();
    if (x + menuSize.width() > right) x = anchor.x() + anchor.width() - menuSize.width();
    // The max comes last, so a menu wider than the window starts at the window's left edge and
    // overflows on the right.
    x = std::max(bounds.x(), std::min(x, right - menuSize.width()));
    int y = anchor.y() + anchor.height();
    if (y + menuSize.height() > bottom) y = anchor.y() - menuSize.height();
    y = std::max(bounds.y(), std::min(y, bottom - menuSize.height()));
    return {x, y};
}

QRect windowRectOf(const QWidget *widget) {
    const QWidget *window = widget->window();
    return {window->mapToGlobal(QPoint(0, 0)), window->size()};
}

void popupMenuFrom(QMenu *menu, QWidget *anchor) {
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Installed before popup(), so that the filter already sees this first Show event.
    keepMenuInWindow(menu, anchor);
    const QRect rect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    menu->popup(menuPositionWithin(rect, menu->sizeHint(), windowRectOf(anchor)));
}

void keepMenuInWindow(QMenu *menu, QWidget *anchor) {
    if (!menu || !anchor) return;
    new MenuPlacer(menu, anchor);
}
