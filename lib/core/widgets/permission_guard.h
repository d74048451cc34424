#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class PermissionChecker;

enum class PermissionGuardMode { hide };

// Shows `child` only while the permission holder above the guard (a `PermissionChecker`, the
// PermissionCubit in the application) grants `action` on `resource`; otherwise the guard and its
// child are hidden and take no space. Without one in scope the child is shown unguarded. The
// holder is looked up when the guard is built with a parent, again when it gets a new parent and
// when it is first shown, since a part built before it is placed cannot see the holders above it
// yet.
class PermissionGuard final : public QWidget {
    Q_OBJECT
public:
    PermissionGuard(QWidget *child, QString resource, QString action, PermissionGuardMode mode = PermissionGuardMode::hide,
                    QWidget *parent = nullptr);
    ~PermissionGuard() override;

    QWidget *child() const { return child_; }
    bool isAllowed() const { return allowed_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;

private:
    void resolve();
    void apply();

    QPointer<QWidget> child_;
    QString resource_;
    QString action_;
    PermissionGuardMode mode_;
    std::weak_ptr<PermissionChecker> cubit_;
    QMetaObject::Connection subscription_;
    bool guarded_ = false;
    bool allowed_ = true;
    bool shownOnce_ = false;
};
