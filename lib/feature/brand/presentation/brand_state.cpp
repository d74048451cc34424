/*
 * Renders the brand list's state as readable text and hashes it. Both the text and the hash walk
 * the same fields that the defaulted equality compares, so a field added to the state has to be
 * added in both functions here as well.
 */
#include "feature/brand/presentation/brand_state.h"

#include "feature/brand/domain/brand_text_form.h"

namespace brand {

using text_form::Fields;
using text_form::Hash;
using text_form::Kind;

QString toString(BrandStatus status) {
    switch (status) {
    case BrandStatus::initial: return QStringLiteral("BrandStatus.initial");
    case BrandStatus::loading: return QStringLiteral("BrandStatus.loading");
    case BrandStatus::success: return QStringLiteral("BrandStatus.success");
    case BrandStatus::failure: return QStringLiteral("BrandStatus.failure");
    }
    // Reached only by a value outside the four enumerators, such as one made by a cast: 7 gives
    // "BrandStatus.7".
    return QStringLiteral("BrandStatus.") + QString::number(int(status));
}

QString toString(const BrandState &s) {
    QStringList brands;
    for (const auto &b : s.brands) brands << toString(b);
    return Fields(QStringLiteral("BrandState"))
        .add("status", toString(s.status))
        .add("formStatus", toString(s.formStatus))
        .add("brands", brands)
        .add("totalCount", s.totalCount)
        .add("currentPage", s.currentPage)
        .add("limit", BrandState::limit)
        .add("hasReachedMax", s.hasReachedMax)
        .add("isFetchingMore", s.isFetchingMore)
        .add("errorMessage", s.errorMessage)
        .str();
}

std::size_t qHash(const BrandState &s, std::size_t seed) {
    Hash hash(seed, Kind::brandState);
    // The number of brands goes in before the brands themselves, which marks where the list stops
    // and the following fields start.
    hash << int(s.status) << int(s.formStatus) << int(s.brands.size());
    for (const auto &b : s.brands) hash << qHash(b);
    return (hash << s.totalCount << s.currentPage << BrandState::limit << s.hasReachedMax << s.isFetchingMore
                 << s.errorMessage)
        .value();
}

} // namespace brand
