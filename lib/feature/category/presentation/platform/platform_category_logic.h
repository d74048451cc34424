#pragma once

// The pure parts of the platform category screens: the tree over the loaded list, the level
// colours, the parent choices of the form and the field map a submit sends.

#include "core/enums/shared_enums.h"
#include "core/utils/typed_number.h"
#include "feature/category/domain/category_model.h"
#include "feature/category/presentation/platform/super_admin_category_cubit.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <span>

struct AppColorScheme;

namespace category {

// Indices into the loaded list. A category whose parent is not loaded hangs under no root, so it
// stays out of the drawn tree until its parent's page arrives.
struct CategoryTree {
    QList<int> roots;  // by sortOrder
    // The children of category i, by sortOrder, are childOrder[childStart[i], childStart[i + 1]).
    QList<int> childStart;
    QList<int> childOrder;

    std::span<const int> childrenAt(int index) const;
};

// One sort of the list, one table of its ids and a few passes over it: no list per parent. A
// repeated id is the parent of its first category.
CategoryTree buildCategoryTree(const QList<CategoryModel> &categories);

// By the stored level modulo 4: primary, secondary, tertiary (secondary when the scheme has
// none), error.
QColor levelColor(int level, const AppColorScheme &colours);

struct ParentOption {
    QString id;
    QString label;  // two blanks per depth, "└ " below the top, the name
    bool operator==(const ParentOption &) const = default;
};

// Every loaded category but the edited one and its descendants (by their `ancestors`), as a
// tree: each child right under its parent, siblings by name. A category whose parent is not
// loaded heads a branch of its own after the tree.
QList<ParentOption> parentOptions(const QList<CategoryModel> &categories, const std::optional<QString> &editedId);

// What the form holds when it is submitted.
struct PlatformCategoryFormValues {
    QString name;
    QString description;
    QString sortOrder;
    QString color;
    QString commission;
    std::optional<QString> parentId;
    Status status = Status::active;
    bool featured = false;
    bool returnable = true;
    int returnWindowDays = 7;
    bool iconPicked = false;
    bool bannerPicked = false;
    bool removeIcon = false;
    bool removeBanner = false;
    std::optional<CategoryModel> edited;
};

struct PlatformCategorySubmit {
    CategoryFieldMap fields;
    // Either set: nothing may be sent.
    std::optional<QString> sortError;
    std::optional<QString> commissionError;
};

// What the two number fields take: a whole sort order the server stores (0 when left empty) and
// a commission percentage.
TypedNumberRule platformSortRule();
TypedNumberRule platformCommissionRule();

// "Min 2 characters" unless the trimmed name has two characters or more.
std::optional<QString> platformCategoryNameError(const QString &name);
// Empty, or "#RRGGBB" / "#RRGGBBAA" once trimmed, as the server takes it; else the message.
std::optional<QString> platformCategoryColorError(const QString &color);
PlatformCategorySubmit platformCategorySubmit(const PlatformCategoryFormValues &values);

} // namespace category
