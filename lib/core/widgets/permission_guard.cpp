#include "core/widgets/permission_guard.h"

#include "core/widgets/holder_scope.h"
#include "core/widgets/permission_checker.h"

#include <QEvent>
#include <QVBoxLayout>

PermissionGuard::PermissionGuard(QWidget *child, QString resource, QString action, PermissionGuardMode mode,
                                 QWidget *parent)
    : QWidget(parent), child_(child), resource_(std::move(resource)), action_(std::move(action)), mode_(mode) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child_) layout->addWidget(child_);
    resolve();
}

PermissionGuard::~PermissionGuard() { QObject::disconnect(subscription_); }

void PermissionGuard::resolve() {
    auto found = HolderScope::find<PermissionChecker>(this);
    // Once guarded, never fall back to unguarded: a guard taken out of its scope for a moment
    // keeps following the holder it had.
    if (found && found != cubit_.lock()) {
        QObject::disconnect(subscription_);
        cubit_ = found;
        guarded_ = true;
        subscription_ = found->listenToPermissions(this, [this] { apply(); });
    }
    apply();
}

void PermissionGuard::apply() {
    // Every mode shows and hides the same way.
    Q_UNUSED(mode_);
    bool allowed = true;
    if (guarded_) {
        const auto cubit = cubit_.lock();
        allowed = cubit && cubit->hasPermission(action_, resource_);
    }
    allowed_ = allowed;
    if (child_) child_->setVisible(allowed);
    setSizePolicy(allowed ? QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred)
                          : QSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored));
    // A guard without a parent would become a window if shown; it shows with its future parent.
    if (!allowed)
        setVisible(false);
    else if (parentWidget())
        setVisible(true);
    updateGeometry();
}

QSize PermissionGuard::sizeHint() const { return allowed_ ? QWidget::sizeHint() : QSize(0, 0); }

QSize PermissionGuard::minimumSizeHint() const { return allowed_ ? QWidget::minimumSizeHint() : QSize(0, 0); }

bool PermissionGuard::event(QEvent *event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange) {
        resolve();
    } else if (event->type() == QEvent::Show && !shownOnce_) {
        shownOnce_ = true;
        resolve();
    }
    return handled;
}

#include "moc_permission_guard.cpp"
