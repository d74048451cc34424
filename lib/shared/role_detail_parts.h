#pragma once

// The pieces of a role's page that the store owner's and the administrator's role pages share:
// cards, labelled rows, a permission group tile and the permissions card's head.

#include <QFrame>
#include <QLabel>
#include <QList>
#include <QStringList>

class HeaderToolbar;
class QPushButton;
class QVBoxLayout;

namespace role_detail_parts {

QFrame *card(QWidget *parent);
QLabel *heading(const QString &text, QWidget *parent);
QWidget *divider(QWidget *parent);
// A label in a 110 wide column beside its value, aligned at the top.
QWidget *infoRow(const QString &labelKey, QWidget *value, QWidget *parent);
QLabel *valueLabel(const QString &text, bool mono = false);

struct PermissionLine {
    QString key;
    QString action;
};
// One resource's permissions, collapsed at first; the header toggles the lines.
QWidget *groupTile(const QString &resource, const QStringList &modules, const QList<PermissionLine> &lines,
                   QWidget *parent);
template <class Group>
QWidget *groupTile(const Group &group, QWidget *parent) {
    QList<PermissionLine> lines;
    for (const auto &p : group.permissions) lines.append({p.permission, p.action});
    return groupTile(group.resource, group.modules, lines, parent);
}

// The permissions card's head: one row from 380 wide on, the button under the title below that.
class PermissionsHead final : public QWidget {
public:
    PermissionsHead(QLabel *title, QLabel *count, QPushButton *assign, QWidget *parent);
    bool isWide() const { return width() >= 380; }
    QSize sizeHint() const override { return {380, isWide() ? 44 : 88}; }
    int heightForWidth(int w) const override { return w >= 380 ? 44 : 88; }
    bool hasHeightForWidth() const override { return true; }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QLabel *title_;
    QLabel *count_;
    QPushButton *assign_;
};

// The page's header on the primary colour: the bar kept when collapsed (back control, actions)
// and, under it, the avatar, the name and the code in monospace.
struct RoleHeader {
    QWidget *bar = nullptr;
    HeaderToolbar *toolbar = nullptr;
    QWidget *identity = nullptr;
    QLabel *avatar = nullptr;
    QLabel *title = nullptr;
    QLabel *code = nullptr;
};
RoleHeader roleHeader(QWidget *page, int barHeight);

// Deletes what `layout` holds.
void clearLayout(QVBoxLayout *layout);

} // namespace role_detail_parts
