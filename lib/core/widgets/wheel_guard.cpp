#include "wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

namespace {

bool isWheelGuarded(const QWidget *widget) {
    if (qobject_cast<const QScrollBar *>(widget)) return false;
    return qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget) ||
           qobject_cast<const QAbstractSlider *>(widget);
}

QAbstractScrollArea *scrollAreaAround(const QWidget *widget) {
    for (auto *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(parent)) return area;
        if (parent->isWindow()) return nullptr;
    }
    return nullptr;
}

void sendWheelTo(QWidget *target, const QWheelEvent &wheel) {
    QWheelEvent turn(target->mapFromGlobal(wheel.globalPosition()), wheel.globalPosition(), wheel.pixelDelta(),
                     wheel.angleDelta(), wheel.buttons(), wheel.modifiers(), wheel.phase(), wheel.inverted(),
                     wheel.source(), wheel.pointingDevice());
    QCoreApplication::sendEvent(target, &turn);
}

class WheelGuard final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Wheel && event->type() != QEvent::Polish) return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget) return false;
        // The text part of a spin box or editable combo box speaks for its control.
        if (event->type() == QEvent::Wheel && qobject_cast<QLineEdit *>(widget) && widget->parentWidget() &&
            isWheelGuarded(widget->parentWidget()))
            widget = widget->parentWidget();
        if (!isWheelGuarded(widget)) return false;
        if (event->type() == QEvent::Polish) {
            // The application gives wheel-focus widgets the focus before any filter sees the turn.
            if (widget->focusPolicy() == Qt::WheelFocus) widget->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (widget->hasFocus()) {
            if (widget == watched) return false;
            // Focused, the control takes the turn that reached its text part.
            sendWheelTo(widget, *wheel);
        } else {
            auto *area = scrollAreaAround(widget);
            if (!area) return false;
            // The control never sees the turn; the area scrolls as if the pointer were over its page.
            sendWheelTo(area->viewport(), *wheel);
        }
        event->accept();
        return true;
    }
};

} // namespace

void installWheelGuard(QCoreApplication *app) {
    const auto name = QStringLiteral("wheelGuard");
    if (!app || app->findChild<QObject *>(name, Qt::FindDirectChildrenOnly)) return;
    auto *guard = new WheelGuard(app);
    guard->setObjectName(name);
    app->installEventFilter(guard);
}
