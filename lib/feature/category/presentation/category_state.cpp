/*
 * Gives the category screens' states their text form and the list state its hash. Text and hash
 * both go through the six fields that the state's defaulted == compares, so a new field belongs in
 * both functions as well.
 */
#include "feature/category/presentation/category_state.h"

#include "feature/category/domain/category_text_form.h"

namespace category {

using namespace text_form;

QString toString(CategoryStatus status) {
    switch (status) {
    case CategoryStatus::initial: return QStringLiteral("CategoryStatus.initial");
    case CategoryStatus::loading: return QStringLiteral("CategoryStatus.loading");
    case CategoryStatus::success: return QStringLiteral("CategoryStatus.success");
    case CategoryStatus::failure: return QStringLiteral("CategoryStatus.failure");
    }
    // Reached only by a number outside the enum: a cast 7 reads "CategoryStatus.7".
    return QStringLiteral("CategoryStatus.") + QString::number(int(status));
}

// The platform screen's holder names its enum privately; its text form keeps that name.
QString toString(CatStatus status) {
    switch (status) {
    case CatStatus::initial: return QStringLiteral("_CatStatus.initial");
    case CatStatus::loading: return QStringLiteral("_CatStatus.loading");
    case CatStatus::loaded: return QStringLiteral("_CatStatus.loaded");
    case CatStatus::error: return QStringLiteral("_CatStatus.error");
    }
    return QStringLiteral("_CatStatus.") + QString::number(int(status));
}

QString toString(const CategoryState &s) {
    const auto model = [](const CategoryModel &c) { return toString(c); };
    return record(QStringLiteral("CategoryState"),
                  {QStringLiteral("status: ") + toString(s.status),
                   QStringLiteral("categories: ") + shownList(s.categories, model),
                   QStringLiteral("errorMessage: ") + shown(s.errorMessage),
                   QStringLiteral("formStatus: ") + toString(s.formStatus),
                   QStringLiteral("hasReachedMax: ") + shown(s.hasReachedMax),
                   QStringLiteral("isFetchingMore: ") + shown(s.isFetchingMore)});
}

// Equal states must hash alike. The list is folded in order, each category's hash seeding the
// next, so order counts; an empty list gives 0.
std::size_t qHash(const CategoryState &s, std::size_t seed) {
    std::size_t categories = 0;
    for (const auto &c : s.categories) categories = qHash(c, categories);
    // The kind goes in first, to set this type apart from others whose fields hash to the same
    // values.
    return qHashMulti(seed, int(Kind::categoryState), hashed(s.status), categories, hashed(s.errorMessage),
                      hashed(s.formStatus), hashed(s.hasReachedMax), hashed(s.isFetchingMore));
}

} // namespace category
