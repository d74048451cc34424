#pragma once

#include "feature/warehouse/presentation/zone_tree_builder.h"

#include <QFrame>
#include <QList>

#include <functional>
#include <memory>

class QToolButton;
class QVBoxLayout;

namespace warehouse {

class WarehouseDetailBloc;

// What the node rows ask of the page.
struct ZoneTreeActions {
    std::function<void(const WarehouseLocation &parent)> addChild;
    std::function<void(const WarehouseLocation &node)> edit;
    std::function<void(const WarehouseLocation &node)> remove;
};

// One node's card: its row and, while expanded, its children below it, indented.
class ZoneNode final : public QFrame {
    Q_OBJECT
public:
    ZoneNode(const QList<WarehouseLocation> &nodes, const ZoneTreeEntry &entry, const ZoneTreeActions &actions,
             QWidget *parent = nullptr);

    const WarehouseLocation &node() const { return node_; }
    bool isExpanded() const { return expanded_; }
    // Null when the node has no children.
    QToolButton *chevron() const { return chevron_; }
    QList<ZoneNode *> childNodes() const;
    void setExpanded(bool expanded);

private:
    WarehouseLocation node_;
    bool expanded_ = true;
    QToolButton *chevron_ = nullptr;
    QWidget *children_ = nullptr;
};

class ZoneTree final : public QWidget {
    Q_OBJECT
public:
    ZoneTree(const QList<WarehouseLocation> &nodes, const ZoneTreeActions &actions, QWidget *parent = nullptr);
    QList<ZoneNode *> topNodes() const;
};

} // namespace warehouse
