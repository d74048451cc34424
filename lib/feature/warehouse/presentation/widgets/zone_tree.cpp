/*
 * Draws a flat list of warehouse locations as nested cards with add, edit and delete buttons.
 * ZoneTree has buildZoneTree turn the list into a forest of indexes and makes one ZoneNode per
 * top-level entry; each ZoneNode then makes the nodes of its own children, handing down the same
 * list and actions. The list is read only while the cards are built, and the click handlers work
 * from copies. Folding a node hides its children without destroying them. A changed list needs a
 * new ZoneTree, since nothing here updates existing cards.
 */
#include "feature/warehouse/presentation/widgets/zone_tree.h"

#include "core/i18n/i18n.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/permission_guard.h"
#include "feature/warehouse/presentation/widgets/warehouse_badges.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>


namespace warehouse {

namespace zone_tree_detail {

constexpr QChar kAddGlyph{0xE145};
constexpr QChar kEditGlyph{0xE3C9};
constexpr QChar kDeleteGlyph{0xE872};
constexpr QChar kExpandLessGlyph{0xE5CE};
constexpr QChar kExpandMoreGlyph{0xE5CF};

struct LevelLook {
    QChar glyph;
    QColor colour;
};

// A node without a type looks like a zone. With no default case, a compiler that checks enum
// switches can point out a type added later; until it has a case it gets the zone look.
LevelLook levelLook(std::optional<LocationType> type) {
    switch (type.value_or(LocationType::zone)) {
    case LocationType::aisle: return {QChar(0xE8EC), QColor(0x1E, 0x6F, 0xD9)};   // columns
    case LocationType::bay: return {QChar(0xE3EC), QColor(0xEF, 0x6C, 0x00)};     // grid
    case LocationType::shelf: return {QChar(0xE8EE), QColor(0x2E, 0x7D, 0x32)};   // horizontal lines
    case LocationType::bin: return {QChar(0xE156), QColor(0x8E, 0x24, 0xAA)};     // tray
    case LocationType::zone: break;
    }
    return {QChar(0xE55B), QColor(0x00, 0x89, 0x7B)};  // map
}

// The button comes without a parent, so the caller has to put it in a layout or a guard that
// adopts it. An empty tip key, as the chevron passes, skips the tooltip.
QToolButton *rowButton(QChar glyph, const QColor &colour, const QString &tipKey, const QString &name) {
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(materialGlyphIcon(glyph, colour, 20));
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(32, 32);
    if (!tipKey.isEmpty()) button->setToolTip(i18n(tipKey));
    return button;
}

// Ties the control to the manage permission on warehouses. The chevron is not wrapped, so folding
// does not depend on that permission.
QWidget *managed(QWidget *control) {
    return new PermissionGuard(control, QStringLiteral("warehouse"), QStringLiteral("manage"), PermissionGuardMode::hide);
}

} // namespace zone_tree_detail

// `entry` must come from the same `nodes`, because its index is looked up there. Building recurses
// through the children, so the call depth follows the depth of the tree.
ZoneNode::ZoneNode(const QList<WarehouseLocation> &nodes, const ZoneTreeEntry &entry, const ZoneTreeActions &actions,
                   QWidget *parent)
    : QFrame(parent), node_(nodes.at(entry.index)) {
    using namespace zone_tree_detail;
    setObjectName(QStringLiteral("ZoneNode"));
    setStyleSheet(QStringLiteral("#ZoneNode { background: white; border: 1px solid #E6E8EC; border-radius: 10px; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 8, 8);
    column->setSpacing(6);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    const LevelLook look = levelLook(node_.type);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("zoneLevelIcon"));
    icon->setFixedSize(36, 36);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(materialGlyphIcon(look.glyph, look.colour, 20).pixmap(20, 20));
    // A radius of half the 36 pixel size makes a disc in the glyph's own colour: an aisle gives
    // rgba(30,111,217,0.14).
    icon->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,0.14); border-radius: 18px;")
                            .arg(look.colour.red())
                            .arg(look.colour.green())
                            .arg(look.colour.blue()));
    row->addWidget(icon, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    auto *name = new QLabel(node_.name, this);
    name->setObjectName(QStringLiteral("zoneName"));
    name->setStyleSheet(QStringLiteral("font-weight: 700;"));
    name->setWordWrap(true);
    // Room for two wrapped lines: with a line spacing of 17 that is 36 pixels, and a longer name
    // is cut off.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
    title->addWidget(name, 1);
    title->addWidget(tintedChip(node_.code, QColor(0x45, 0x4B, 0x57), QStringLiteral("zoneCode"), this), 0, Qt::AlignTop);
    texts->addLayout(title);
    if (node_.type) {
        auto *level = new QLabel(i18n(QStringLiteral("warehouse.location_type.") + codeName(*node_.type)).toUpper(), this);
        level->setObjectName(QStringLiteral("zoneLevel"));
        level->setStyleSheet(QStringLiteral("color: #6B7280; font-size: 11px;"));
        texts->addWidget(level);
    }
    row->addLayout(texts, 1);

    // The handlers outlive the constructor's reference parameters, so they hold copies of the node
    // and the actions.
    const WarehouseLocation node = node_;
    auto *addChild = rowButton(kAddGlyph, QColor(0x1E, 0x6F, 0xD9), QStringLiteral("warehouse.zone.tooltips.add_child"),
                               QStringLiteral("zoneAddChild"));
    auto *edit = rowButton(kEditGlyph, QColor(0x5B, 0x62, 0x70), QStringLiteral("warehouse.zone.tooltips.edit"),
                           QStringLiteral("zoneEdit"));
    auto *remove = rowButton(kDeleteGlyph, QColor(0xD3, 0x2F, 0x2F), QStringLiteral("warehouse.zone.tooltips.delete"),
                             QStringLiteral("zoneDelete"));
    connect(addChild, &QToolButton::clicked, this, [actions, node] {
        // Calling an empty std::function throws; with this test a page may leave an action unset
        // and the button does nothing.
        if (actions.addChild) actions.addChild(node);
    });
    connect(edit, &QToolButton::clicked, this, [actions, node] {
        if (actions.edit) actions.edit(node);
    });
    connect(remove, &QToolButton::clicked, this, [actions, node] {
        if (actions.remove) actions.remove(node);
    });
    row->addWidget(managed(addChild), 0, Qt::AlignTop);
    row->addWidget(managed(edit), 0, Qt::AlignTop);
    row->addWidget(managed(remove), 0, Qt::AlignTop);
    // A leaf gets neither chevron nor child container; the null pointers are what childNodes and
    // setExpanded test.
    if (!entry.children.isEmpty()) {
        chevron_ = rowButton(kExpandLessGlyph, QColor(0x5B, 0x62, 0x70), {}, QStringLiteral("zoneChevron"));
        connect(chevron_, &QToolButton::clicked, this, [this] { setExpanded(!expanded_); });
        row->addWidget(chevron_, 0, Qt::AlignTop);
    }
    column->addLayout(row);

    if (!entry.children.isEmpty()) {
        children_ = new QWidget(this);
        auto *list = new QVBoxLayout(children_);
        list->setContentsMargins(24, 0, 0, 0);
        list->setSpacing(6);
        // The container has to be the parent, as childNodes looks only at its direct children.
        for (const auto &child : entry.children) list->addWidget(new ZoneNode(nodes, child, actions, children_));
        column->addWidget(children_);
    }
}

QList<ZoneNode *> ZoneNode::childNodes() const {
    return children_ ? children_->findChildren<ZoneNode *>(QString(), Qt::FindDirectChildrenOnly) : QList<ZoneNode *>{};
}

// Works for a leaf too, where only the flag changes. Nested nodes keep their own flags, so
// unfolding brings the subtree back as it was.
void ZoneNode::setExpanded(bool expanded) {
    expanded_ = expanded;
    if (children_) children_->setVisible(expanded);
    if (chevron_)
        chevron_->setIcon(materialGlyphIcon(expanded ? zone_tree_detail::kExpandLessGlyph : zone_tree_detail::kExpandMoreGlyph,
                                            QColor(0x5B, 0x62, 0x70), 20));
}

ZoneTree::ZoneTree(const QList<WarehouseLocation> &nodes, const ZoneTreeActions &actions, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ZoneTree"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const auto &entry : buildZoneTree(nodes)) column->addWidget(new ZoneNode(nodes, entry, actions, this));
}

QList<ZoneNode *> ZoneTree::topNodes() const { return findChildren<ZoneNode *>(QString(), Qt::FindDirectChildrenOnly); }

} // namespace warehouse

#include "moc_zone_tree.cpp"
