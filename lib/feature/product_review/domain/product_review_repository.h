#pragma once

#include "feature/product_review/domain/product_review.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace product_review {

// The store's reviews on the marketplace server; the session decides whose. Only the reply is
// ever written. Failures reach the caller unchanged.
class ProductReviewRepository {
public:
    virtual ~ProductReviewRepository() = default;

    virtual QCoro::Task<ProductReviewListResult> listReviews(int page, int limit, std::optional<int> rating,
                                                             std::optional<bool> replied,
                                                             std::optional<bool> hasImages, QString query) = 0;
    virtual QCoro::Task<ProductReviewSummary> getSummary() = 0;
    virtual QCoro::Task<ProductReview> reply(QString reviewId, QString reply) = 0;
    virtual QCoro::Task<ProductReview> updateReply(QString reviewId, QString reply) = 0;
    virtual QCoro::Task<> deleteReply(QString reviewId) = 0;
};

} // namespace product_review
