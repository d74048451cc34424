/*
 * Declares the review repository that works over a shared `ApiClient`. The client is only
 * forward-declared, which is enough for a `shared_ptr` member.
 */
#pragma once

#include "feature/product_review/domain/product_review_repository.h"

#include <memory>

class ApiClient;

namespace product_review {

class ProductReviewRepositoryImpl final : public ProductReviewRepository {
public:
    // The client must not be null, since each request method dereferences it without a check.
    explicit ProductReviewRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

    // The query is taken by value so the coroutine owns its copy while suspended.
    QCoro::Task<ProductReviewListResult> listReviews(int page, int limit, std::optional<int> rating,
                                                     std::optional<bool> replied, std::optional<bool> hasImages,
                                                     QString query) override;
    QCoro::Task<ProductReviewSummary> getSummary() override;
    QCoro::Task<ProductReview> reply(QString reviewId, QString reply) override;
    QCoro::Task<ProductReview> updateReply(QString reviewId, QString reply) override;
    QCoro::Task<> deleteReply(QString reviewId) override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace product_review
