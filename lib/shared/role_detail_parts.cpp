/*
 * Builds the widgets that a role's page is put together from, all drawn in the colours of
 * roleColors(). The functions only create and style; placing the result in a layout is left to the
 * caller, and Qt's parent tree owns it from then on. A permission tile keeps its open or closed
 * state in the visibility of its lines and nowhere else. The permissions head has no layout and
 * positions its three children itself on each resize, while the role header is handed back in
 * pieces for the page to fill in.
 */
#include "shared/role_detail_parts.h"

#include "core/i18n/i18n.h"
#include "shared/header_toolbar.h"
#include "shared/role_widgets.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace role_detail_parts {

using role_widgets::actionChip;
using role_widgets::capitalize;
using role_widgets::css;
using role_widgets::pill;
using role_widgets::roleColors;

// The sheet selects by object name because QLabel is itself a QFrame: a plain QFrame rule would
// draw the border and the rounding on the labels inside the card too.
QFrame *card(QWidget *parent) {
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("card"));
    frame->setStyleSheet(QStringLiteral("QFrame#card { background: %1; border: 1px solid %2; border-radius: 14px; }")
                             .arg(css(roleColors().surface), css(roleColors().outlineVariant)));
    return frame;
}

QLabel *heading(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: 700; font-size: 15px; }").arg(css(roleColors().primary)));
    return label;
}

QWidget *divider(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(css(roleColors().outlineVariant)));
    return line;
}

// A label in a 110 wide column beside its value, aligned at the top.
QWidget *infoRow(const QString &labelKey, QWidget *value, QWidget *parent) {
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("infoRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    auto *label = new QLabel(i18n(labelKey), row);
    label->setFixedWidth(110);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 12px; }").arg(css(roleColors().onSurfaceVariant)));
    line->addWidget(label, 0, Qt::AlignTop);
    value->setParent(row);
    line->addWidget(value, 1, Qt::AlignTop);
    return row;
}

// The label has no parent, so the caller has to hand it to something that takes it over, as
// infoRow() does.
QLabel *valueLabel(const QString &text, bool mono) {
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("QLabel { font-weight: 600; %1 }").arg(mono ? QStringLiteral("font-family: monospace;") : QString()));
    return label;
}

// The head is a push button with labels laid out inside it. Those ignore mouse presses, so a click
// on the text or the pill still reaches the button.
QWidget *groupTile(const QString &resource, const QStringList &modules, const QList<PermissionLine> &permissionLines,
                   QWidget *parent) {
    const auto &c = roleColors();
    auto *tile = new QWidget(parent);
    tile->setObjectName(QStringLiteral("permissionGroupTile"));
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 0, 0, 0);
    auto *head = new QPushButton(tile);
    head->setFlat(true);
    auto *row = new QHBoxLayout(head);
    row->addWidget(new QLabel(QStringLiteral("🔒"), head));
    auto *texts = new QVBoxLayout;
    auto *name = new QLabel(capitalize(resource), head);
    name->setObjectName(QStringLiteral("groupResource"));
    name->setStyleSheet(QStringLiteral("QLabel { font-weight: 700; }"));
    auto *moduleLine = new QLabel(modules.join(QStringLiteral(", ")), head);
    moduleLine->setStyleSheet(QStringLiteral("QLabel { font-size: 11px; color: %1; }").arg(css(c.onSurfaceVariant)));
    texts->addWidget(name);
    texts->addWidget(moduleLine);
    row->addLayout(texts, 1);
    row->addWidget(pill(QString::number(permissionLines.size()), c.surfaceContainerHigh, c.onSurface, 11, head));
    auto *chevron = new QLabel(QStringLiteral("▸"), head);
    row->addWidget(chevron);
    // A push button takes its size hint from its own text and icon, not from a layout inside it,
    // so without this the two text lines would be squeezed.
    head->setMinimumHeight(52);
    column->addWidget(head);
    auto *lines = new QWidget(tile);
    lines->setObjectName(QStringLiteral("groupLines"));
    auto *linesColumn = new QVBoxLayout(lines);
    linesColumn->setContentsMargins(28, 0, 0, 4);
    for (const auto &p : permissionLines) {
        auto *line = new QHBoxLayout;
        line->addWidget(new QLabel(QStringLiteral("•"), lines));
        auto *key = new QLabel(p.key, lines);
        key->setStyleSheet(QStringLiteral("QLabel { font-family: monospace; }"));
        line->addWidget(key, 1);
        line->addWidget(actionChip(p.action, 9, lines));
        linesColumn->addLayout(line);
    }
    // An explicit hide stays in force when the tile is shown later, so the group starts closed, in
    // step with the ▸ above.
    lines->hide();
    column->addWidget(lines);
    column->addWidget(divider(tile));
    // Visibility is read again after the change so that the chevron follows the state reached.
    // isVisible() also needs the ancestors to be shown, which holds for a click on screen.
    QObject::connect(head, &QPushButton::clicked, tile, [lines, chevron] {
        lines->setVisible(!lines->isVisible());
        chevron->setText(lines->isVisible() ? QStringLiteral("▾") : QStringLiteral("▸"));
    });
    return tile;
}

// Takes the three widgets over as children. The height of 40 holds until the first resize sets 44
// or 88.
PermissionsHead::PermissionsHead(QLabel *title, QLabel *count, QPushButton *assign, QWidget *parent)
    : QWidget(parent), title_(title), count_(count), assign_(assign) {
    for (QWidget *w : {static_cast<QWidget *>(title), static_cast<QWidget *>(count), static_cast<QWidget *>(assign)})
        w->setParent(this);
    setMinimumHeight(40);
}

// The positions are in this widget's coordinates, so a guard wrapped around the assign button has
// to be a direct child of the head.
void PermissionsHead::resizeEvent(QResizeEvent *) {
    const int w = width();
    const QSize badge = count_->sizeHint();
    // The assign button keeps its guard's visibility: hidden without the permission.
    QWidget *button = assign_->parentWidget() == this ? static_cast<QWidget *>(assign_) : assign_->parentWidget();
    // At width 400 with a 30 by 20 badge and a button 120 wide, the badge lands at x 370, y 12,
    // the button at x 242 and the title gets 234, which leaves 8 between neighbours.
    if (isWide()) {
        const int buttonWidth = button->sizeHint().width();
        count_->setGeometry(w - badge.width(), (44 - badge.height()) / 2, badge.width(), badge.height());
        button->setGeometry(w - badge.width() - 8 - buttonWidth, 4, buttonWidth, 36);
        title_->setGeometry(0, 0, w - badge.width() - buttonWidth - 16, 44);
        setMinimumHeight(44);
    } else {
        count_->setGeometry(w - badge.width(), (44 - badge.height()) / 2, badge.width(), badge.height());
        title_->setGeometry(0, 0, w - badge.width() - 8, 44);
        button->setGeometry(0, 48, w, 36);
        setMinimumHeight(88);
    }
}

// Only the toolbar goes in the bar's layout. `identity` is a child of the bar without a place in
// that layout, so its geometry is the caller's to set.
RoleHeader roleHeader(QWidget *page, int barHeight) {
    const auto &c = roleColors();
    RoleHeader h;
    h.bar = new QWidget(page);
    h.bar->setObjectName(QStringLiteral("roleHeader"));
    h.bar->setAttribute(Qt::WA_StyledBackground);
    h.bar->setStyleSheet(QStringLiteral("QWidget#roleHeader, QWidget#roleToolbar { background: %1; }"
                                        " QWidget#roleHeader QLabel { color: %2; }")
                             .arg(css(c.primary), css(c.onPrimary)));
    h.toolbar = new HeaderToolbar(page, c.onPrimary, barHeight, {8, 8, 12, 8}, h.bar);
    h.toolbar->setObjectName(QStringLiteral("roleToolbar"));
    h.toolbar->setAttribute(Qt::WA_StyledBackground);
    h.identity = new QWidget(h.bar);
    h.identity->setObjectName(QStringLiteral("roleIdentity"));
    auto *identityRow = new QHBoxLayout(h.identity);
    identityRow->setContentsMargins(20, 0, 16, 16);
    h.avatar = new QLabel(h.identity);
    h.avatar->setObjectName(QStringLiteral("roleAvatar"));
    h.avatar->setFixedSize(52, 52);
    h.avatar->setAlignment(Qt::AlignCenter);
    // A widget's own sheet wins over an inherited one, so the avatar can swap the two colours
    // despite the bar's QLabel rule. Radius 26 is half of 52 and gives a circle.
    h.avatar->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 26px; font-size: 20px; font-weight: 700; }")
                                .arg(css(c.onPrimary), css(c.primary)));
    auto *texts = new QVBoxLayout;
    h.title = new QLabel(h.identity);
    h.title->setObjectName(QStringLiteral("roleTitle"));
    h.title->setWordWrap(true);
    h.title->setStyleSheet(QStringLiteral("QLabel { font-size: 20px; font-weight: 700; }"));
    h.code = new QLabel(h.identity);
    h.code->setObjectName(QStringLiteral("roleCode"));
    h.code->setStyleSheet(QStringLiteral("QLabel { font-family: monospace; font-size: 12px; }"));
    texts->addWidget(h.title);
    texts->addWidget(h.code);
    identityRow->addWidget(h.avatar);
    identityRow->addLayout(texts, 1);
    auto *barColumn = new QVBoxLayout(h.bar);
    barColumn->setContentsMargins(0, 0, 0, 0);
    barColumn->addWidget(h.toolbar);
    barColumn->addStretch();
    return h;
}

void clearLayout(QVBoxLayout *layout) {
    while (auto *item = layout->takeAt(0)) {
        if (auto *w = item->widget()) {
            // Deletion waits for the event loop, so a widget may be cleared from within its own
            // signal; hiding it takes it off the screen until then.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

} // namespace role_detail_parts
