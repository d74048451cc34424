#pragma once

#include "feature/uom/domain/unit.h"

#include <QFrame>

#include <functional>

class QLabel;
class QToolButton;

namespace uom {

// One unit in the list or grid: symbol badge, names, type/kind/count chips and, for a custom
// unit, the guarded edit and delete buttons (a lock for a global one).
class UnitCard final : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> edit;
        std::function<void()> remove;
        // A tap on the card; runs only for a custom unit the user may manage.
        std::function<void()> tap;
        std::function<bool()> mayManage;
    };

    UnitCard(Unit unit, bool compact, Actions actions, QWidget *parent = nullptr);

    const Unit &unit() const { return unit_; }
    bool isCompact() const { return compact_; }
    QLabel *badge() const { return badge_; }
    QLabel *nameLabel() const { return name_; }
    // Null for a global unit.
    QToolButton *editButton() const { return edit_; }
    QToolButton *deleteButton() const { return delete_; }
    QLabel *lockIcon() const { return lock_; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Unit unit_;
    bool compact_;
    Actions actions_;
    QLabel *badge_ = nullptr;
    QLabel *name_ = nullptr;
    QToolButton *edit_ = nullptr;
    QToolButton *delete_ = nullptr;
    QLabel *lock_ = nullptr;
};

} // namespace uom
