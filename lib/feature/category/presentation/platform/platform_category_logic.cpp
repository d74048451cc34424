#include "feature/category/presentation/platform/platform_category_logic.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <vector>

namespace category {

namespace platform_category_logic_detail {

bool logicHasText(const std::optional<QString> &text) { return text && !text->isEmpty(); }

// Eight bytes of the UTF-16 text a step, mixed at the end so the low bits (a table slot) depend
// on every character.
quint64 logicIdHash(QStringView text) {
    const auto *bytes = reinterpret_cast<const char *>(text.utf16());
    std::size_t left = std::size_t(text.size()) * 2;
    constexpr quint64 mix = 0xFF51AFD7ED558CCDull;
    quint64 h = 0x9E3779B97F4A7C15ull ^ left;
    for (; left >= 8; bytes += 8, left -= 8) {
        quint64 word;
        std::memcpy(&word, bytes, 8);
        h = (h ^ word) * mix;
        h ^= h >> 32;
    }
    if (left > 0) {
        quint64 word = 0;
        std::memcpy(&word, bytes, left);
        h = (h ^ word) * mix;
    }
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

// The indices by sort order, equal ones in list order. Sort orders within a span not much wider
// than the list are counted into place; others take one sort of packed keys.
std::vector<int> logicOrderBySortOrder(const std::vector<int> &sortOrders) {
    const std::size_t count = sortOrders.size();
    std::vector<int> order(count);
    if (count == 0) return order;
    const auto [lowest, highest] = std::minmax_element(sortOrders.cbegin(), sortOrders.cend());
    const qint64 low = *lowest;
    const quint64 span = quint64(qint64(*highest) - low) + 1;
    if (span <= 4 * quint64(count) + 64) {
        std::vector<int> next(std::size_t(span) + 1, 0);
        for (const int s : sortOrders) ++next[std::size_t(s - low) + 1];
        for (std::size_t v = 1; v < next.size(); ++v) next[v] += next[v - 1];
        for (std::size_t i = 0; i < count; ++i) order[std::size_t(next[std::size_t(sortOrders[i] - low)]++)] = int(i);
        return order;
    }
    // The sort order made unsigned above the index: equal orders fall to the index.
    std::vector<quint64> keyed(count);
    for (std::size_t i = 0; i < count; ++i) keyed[i] = (quint64(quint32(sortOrders[i]) ^ 0x80000000u) << 32) | quint32(i);
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t i = 0; i < count; ++i) order[i] = int(quint32(keyed[i]));
    return order;
}

} // namespace platform_category_logic_detail

using namespace platform_category_logic_detail;

std::span<const int> CategoryTree::childrenAt(int index) const {
    if (index < 0 || index + 1 >= childStart.size()) return {};
    return std::span<const int>(childOrder.constData() + childStart.at(index), std::size_t(childStart.at(index + 1) - childStart.at(index)));
}

CategoryTree buildCategoryTree(const QList<CategoryModel> &categories) {
    const int count = int(categories.size());
    const auto n = std::size_t(count);
    CategoryTree tree;
    tree.childStart.fill(0, count + 1);
    if (count == 0) return tree;
    // The models are large and scattered, and so are their texts. Each is read once, in walks
    // with no branch to mispredict, so that their cache misses overlap; the rest works on
    // these arrays.
    std::vector<QStringView> ids(n);
    std::vector<const QString *> parents(n);
    std::vector<int> sortOrders(n);
    for (std::size_t i = 0; i < n; ++i) {
        const CategoryModel &c = categories.at(qsizetype(i));
        ids[i] = c.id;
        parents[i] = c.parentCategoryId ? &*c.parentCategoryId : nullptr;
        sortOrders[i] = c.sortOrder;
    }
    std::vector<quint64> idHashes(n);
    std::vector<quint64> parentHashes(n);
    for (std::size_t i = 0; i < n; ++i) idHashes[i] = logicIdHash(ids[i]);
    for (std::size_t i = 0; i < n; ++i) parentHashes[i] = parents[i] ? logicIdHash(*parents[i]) : 0;
    const std::vector<int> order = logicOrderBySortOrder(sortOrders);

    // An open table of the ids: the slot from the hash's low bits, its high half kept as a tag.
    // A repeated id lies further along its run, so a probe meets the first one first.
    struct Slot {
        quint32 tag;
        int index;  // -1: empty
    };
    std::size_t capacity = 1;
    while (capacity < 4 * n) capacity <<= 1;
    const std::size_t wrap = capacity - 1;
    std::vector<Slot> table(capacity, Slot{0, -1});
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t k = idHashes[i] & wrap;
        while (table[k].index != -1) k = (k + 1) & wrap;
        table[k] = {quint32(idHashes[i] >> 32), int(i)};
    }
    // -2: a parent not loaded. The first slot with the parent's tag is taken, and the texts
    // compared in a walk of their own; only a tag two ids share probes again comparing texts.
    const auto findParent = [&](std::size_t i, bool compare) {
        const quint64 h = parentHashes[i];
        for (std::size_t k = h & wrap; table[k].index != -1; k = (k + 1) & wrap)
            if (table[k].tag == quint32(h >> 32) && (!compare || ids[std::size_t(table[k].index)] == *parents[i]))
                return table[k].index;
        return -2;
    };
    std::vector<int> parentOf(n, -1);  // -1: a root
    for (std::size_t i = 0; i < n; ++i)
        if (parents[i]) parentOf[i] = findParent(i, false);
    int *starts = tree.childStart.data();
    int rootCount = 0;
    for (std::size_t i = 0; i < n; ++i) {
        int &parent = parentOf[i];
        if (parent == -1) ++rootCount;
        else if (parent >= 0 && ids[std::size_t(parent)] != *parents[i]) parent = findParent(i, true);
        if (parent >= 0) ++starts[parent + 1];
    }
    // The children grouped by a counting pass; walking in sort order fills each group sorted.
    for (int i = 0; i < count; ++i) starts[i + 1] += starts[i];
    tree.childOrder.resize(starts[count]);
    int *children = tree.childOrder.data();
    std::vector<int> next(starts, starts + count);
    tree.roots.reserve(rootCount);
    for (const int i : order) {
        const int parent = parentOf[std::size_t(i)];
        if (parent >= 0) children[next[std::size_t(parent)]++] = i;
        else if (parent == -1) tree.roots.append(i);
    }
    return tree;
}

QColor levelColor(int level, const AppColorScheme &colours) {
    switch (((level % 4) + 4) % 4) {
    case 0: return colours.primary;
    case 1: return colours.secondary;
    case 2: return colours.tertiary.isValid() ? colours.tertiary : colours.secondary;
    default: break;
    }
    return colours.error;
}

QList<ParentOption> parentOptions(const QList<CategoryModel> &categories, const std::optional<QString> &editedId) {
    QList<const CategoryModel *> chosen;
    QSet<QString> ids;
    for (const auto &c : categories) {
        if (editedId && (c.id == *editedId || c.ancestors.contains(*editedId))) continue;
        if (ids.contains(c.id)) continue;
        chosen.append(&c);
        ids.insert(c.id);
    }
    std::stable_sort(chosen.begin(), chosen.end(), [](const CategoryModel *a, const CategoryModel *b) {
        return QString::compare(a->name, b->name, Qt::CaseSensitive) < 0;
    });
    // Siblings by name; each category follows its parent, so an indented entry always stands
    // under its own parent.
    QHash<QString, QList<const CategoryModel *>> children;
    QList<const CategoryModel *> tops;
    for (const auto *c : chosen) {
        if (c->parentCategoryId && ids.contains(*c->parentCategoryId)) children[*c->parentCategoryId].append(c);
        else tops.append(c);  // a root, or one whose parent is not loaded: it heads its own branch
    }
    QList<ParentOption> out;
    out.reserve(chosen.size());
    QSet<QString> placed;
    const auto walk = [&](const CategoryModel *top) {
        QList<std::pair<const CategoryModel *, int>> stack{{top, 0}};
        while (!stack.isEmpty()) {
            const auto [c, depth] = stack.takeLast();
            if (placed.contains(c->id)) continue;
            placed.insert(c->id);
            QString label = QString(depth * 2, QLatin1Char(' '));
            if (depth >= 1) label += QStringLiteral("└ ");
            out.append({c->id, label + c->name});
            const auto &below = children.value(c->id);
            for (auto it = below.crbegin(); it != below.crend(); ++it) stack.append({*it, depth + 1});
        }
    };
    for (const auto *top : tops) walk(top);
    // A chain of parents that loops reaches no top; its members still get an entry each.
    for (const auto *c : chosen) walk(c);
    return out;
}

std::optional<QString> platformCategoryNameError(const QString &name) {
    if (name.trimmed().size() >= 2) return std::nullopt;
    return QStringLiteral("Min 2 characters");
}

std::optional<QString> platformCategoryColorError(const QString &color) {
    static const QRegularExpression hex(QStringLiteral("^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    const QString trimmed = color.trimmed();
    if (trimmed.isEmpty() || hex.match(trimmed).hasMatch()) return std::nullopt;
    return i18n(QStringLiteral("category.platform_form.color_invalid"));
}

TypedNumberRule platformSortRule() { return {.decimals = 0, .minimum = 0.0, .maximum = 100000.0}; }

TypedNumberRule platformCommissionRule() { return {.decimals = 2, .minimum = 0.0, .maximum = 100.0}; }

PlatformCategorySubmit platformCategorySubmit(const PlatformCategoryFormValues &v) {
    PlatformCategorySubmit out;
    // Text that is no allowed value stops the save with its message; it is never sent as 0.
    const TypedNumber sort = readTypedNumber(v.sortOrder, platformSortRule());
    const TypedNumber commission = readTypedNumber(v.commission, platformCommissionRule());
    out.sortError = sort.error;
    out.commissionError = commission.error;
    if (out.sortError || out.commissionError) return out;
    auto &f = out.fields;
    f.append({QStringLiteral("name"), v.name.trimmed()});
    f.append({QStringLiteral("description"), v.description.trimmed()});
    f.append({QStringLiteral("sort_order"), sort.value ? int(*sort.value) : 0});
    f.append({QStringLiteral("status"), v.status == Status::active ? QStringLiteral("active") : QStringLiteral("inactive")});
    f.append({QStringLiteral("is_featured"), v.featured});
    f.append({QStringLiteral("is_returnable"), v.returnable});
    f.append({QStringLiteral("return_window_days"), v.returnWindowDays});
    if (v.parentId) f.append({QStringLiteral("parent_category_id"), *v.parentId});
    if (const QString color = v.color.trimmed(); !color.isEmpty()) f.append({QStringLiteral("color"), color});
    if (commission.value) f.append({QStringLiteral("commission_rate"), *commission.value});
    const std::optional<QString> iconUrl = v.edited ? v.edited->iconUrl : std::nullopt;
    const std::optional<QString> bannerUrl = v.edited ? v.edited->bannerUrl : std::nullopt;
    if (v.iconPicked && logicHasText(iconUrl)) f.append({QStringLiteral("old_icon"), *iconUrl});
    if (v.bannerPicked && logicHasText(bannerUrl)) f.append({QStringLiteral("old_banner"), *bannerUrl});
    if (v.removeIcon && logicHasText(iconUrl)) f.append({QStringLiteral("remove_icon"), true});
    if (v.removeBanner && logicHasText(bannerUrl)) f.append({QStringLiteral("remove_banner"), true});
    return out;
}

} // namespace category
