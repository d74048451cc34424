#include "feature/category/presentation/platform/platform_category_logic.h"

#include "core/theme/app_theme.h"

#include <QSet>

#include <algorithm>
#include <numeric>

namespace category {

namespace platform_category_logic_detail {

void logicSortBySortOrder(QList<int> &indices, const QList<CategoryModel> &categories) {
    std::stable_sort(indices.begin(), indices.end(),
                     [&categories](int a, int b) { return categories.at(a).sortOrder < categories.at(b).sortOrder; });
}

bool logicHasText(const std::optional<QString> &text) { return text && !text->isEmpty(); }

} // namespace platform_category_logic_detail

using namespace platform_category_logic_detail;

std::span<const int> CategoryTree::childrenAt(int index) const {
    if (index < 0 || index + 1 >= childStart.size()) return {};
    return std::span<const int>(childOrder.constData() + childStart.at(index), std::size_t(childStart.at(index + 1) - childStart.at(index)));
}

CategoryTree buildCategoryTree(const QList<CategoryModel> &categories) {
    const int count = int(categories.size());
    // One sort of the whole list; walking it in that order fills every sibling group sorted.
    QList<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    logicSortBySortOrder(order, categories);
    CategoryTree tree;
    // An open table of the ids by a cheap hash of their text: no string is copied and nothing is
    // allocated per entry, which is most of what a general hash costs here.
    const auto hashOf = [](QStringView text) {
        quint64 h = 1469598103934665603ull;
        for (QChar c : text) h = (h ^ c.unicode()) * 1099511628211ull;
        return h;
    };
    int capacity = 1;
    while (capacity < 2 * count) capacity <<= 1;
    QList<int> table(capacity, -1);
    for (int i = 0; i < count; ++i) {
        quint64 k = hashOf(categories.at(i).id) & quint64(capacity - 1);
        while (table.at(k) != -1) k = (k + 1) & quint64(capacity - 1);
        table[k] = i;
    }
    const auto find = [&](const QString &id) {
        for (quint64 k = hashOf(id) & quint64(capacity - 1); table.at(k) != -1; k = (k + 1) & quint64(capacity - 1))
            if (categories.at(table.at(k)).id == id) return table.at(k);
        return -1;
    };
    // Each category's parent index (-1: a root, -2: a parent not loaded), then the children
    // grouped by a counting pass.
    QList<int> parentOf(count, -1);
    tree.childStart.fill(0, count + 1);
    for (int i = 0; i < count; ++i) {
        const auto &parent = categories.at(i).parentCategoryId;
        if (!parent) continue;
        const int found = find(*parent);
        if (found < 0) {
            parentOf[i] = -2;
            continue;
        }
        parentOf[i] = found;
        ++tree.childStart[found + 1];
    }
    for (int i = 0; i < count; ++i) tree.childStart[i + 1] += tree.childStart[i];
    tree.childOrder.resize(tree.childStart.at(count));
    QList<int> next(tree.childStart.cbegin(), tree.childStart.cend() - 1);
    for (int i : order) {
        const int parent = parentOf.at(i);
        if (parent >= 0) tree.childOrder[next[parent]++] = i;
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
