/*
 * Implements the display name of a reviewer and the review filter, whose copies are new objects
 * that callers tell apart by pointer.
 */
#include "feature/product_review/domain/product_review.h"

namespace product_review {

QString ReviewUser::displayName() const {
    // The outer trim removes the joining blank when one name is missing: no first name and "Lee"
    // give "Lee".
    const QString joined =
        (firstName.value_or(QString()).trimmed() + QLatin1Char(' ') + lastName.value_or(QString()).trimmed()).trimmed();
    return joined.isEmpty() ? QStringLiteral("Anonymous") : joined;
}

std::shared_ptr<const ProductReviewFilter> ProductReviewFilter::defaultFilter() {
    static const auto shared = std::make_shared<const ProductReviewFilter>();
    return shared;
}

// A plain `std::nullopt` for `rating` leaves the outer optional empty and keeps the rating;
// clearing it takes `std::optional<int>{}`. Even a call without arguments returns a different
// object, which the cubit treats as a change.
std::shared_ptr<const ProductReviewFilter> ProductReviewFilter::copyWith(std::optional<std::optional<int>> rating,
                                                                         std::optional<ReviewFilterStatus> status,
                                                                         std::optional<bool> hasImagesOnly,
                                                                         std::optional<QString> query) const {
    auto next = std::make_shared<ProductReviewFilter>(*this);
    if (rating) next->rating = *rating;
    if (status) next->status = *status;
    if (hasImagesOnly) next->hasImagesOnly = *hasImagesOnly;
    if (query) next->query = *query;
    return next;
}

int ProductReviewFilter::activeCount() const {
    return int(rating.has_value()) + int(status != ReviewFilterStatus::all) + int(hasImagesOnly) +
           int(!query.trimmed().isEmpty());
}

} // namespace product_review
