#include "feature/warehouse/presentation/zone_tree_builder.h"

#include <QHash>

#include <vector>

namespace warehouse {

namespace zone_tree_builder_detail {

// Children of every node in one array, grouped by parent: those of node i lie in
// [first[i], first[i + 1]) of `order`, in list order.
struct ChildIndex {
    std::vector<qsizetype> first;
    std::vector<qsizetype> order;
};

ZoneTreeEntry walk(const ChildIndex &children, std::vector<bool> &seen, qsizetype index) {
    ZoneTreeEntry entry;
    entry.index = index;
    seen[std::size_t(index)] = true;
    const qsizetype begin = children.first[std::size_t(index)];
    const qsizetype end = children.first[std::size_t(index) + 1];
    if (begin == end) return entry;
    entry.children.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i) {
        const qsizetype child = children.order[std::size_t(i)];
        if (!seen[std::size_t(child)]) entry.children.append(walk(children, seen, child));
    }
    return entry;
}

} // namespace zone_tree_builder_detail

QList<ZoneTreeEntry> buildZoneTree(const QList<WarehouseLocation> &nodes) {
    using namespace zone_tree_builder_detail;
    const qsizetype count = nodes.size();
    const auto size = static_cast<std::size_t>(count);
    QHash<QString, qsizetype> byId;
    byId.reserve(count);
    for (qsizetype i = 0; i < count; ++i) byId.insert(nodes.at(i).id, i);  // a repeated id: the last one

    // Each node's parent index (-1: top level, -2: a parent not in the list), then the children
    // grouped by a counting pass, so no list is made per node.
    std::vector<qsizetype> parentOf(size, -1);
    ChildIndex children{std::vector<qsizetype>(size + 1, 0), std::vector<qsizetype>(size, 0)};
    for (qsizetype i = 0; i < count; ++i) {
        const auto &parent = nodes.at(i).parentId;
        if (!parent) continue;
        const auto found = byId.constFind(*parent);
        parentOf[std::size_t(i)] = found == byId.constEnd() ? -2 : *found;
        if (found != byId.constEnd()) ++children.first[std::size_t(*found) + 1];
    }
    for (std::size_t i = 0; i < size; ++i) children.first[i + 1] += children.first[i];
    std::vector<qsizetype> filled(children.first.begin(), children.first.end() - 1);
    for (qsizetype i = 0; i < count; ++i)
        if (const qsizetype parent = parentOf[std::size_t(i)]; parent >= 0) children.order[std::size_t(filled[std::size_t(parent)]++)] = i;

    // A walk from the top-level nodes never reaches an orphan or a loop; `seen` keeps a repeated
    // id from being shown twice.
    std::vector<bool> seen(size, false);
    QList<ZoneTreeEntry> forest;
    for (qsizetype i = 0; i < count; ++i)
        if (parentOf[std::size_t(i)] == -1 && !seen[std::size_t(i)]) forest.append(walk(children, seen, i));
    return forest;
}

} // namespace warehouse
