#pragma once

#include "core/state/cubit.h"
#include "core/state/page_loads.h"
#include "feature/product_review/domain/product_review.h"
#include "feature/product_review/domain/product_review_repository.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace product_review {

struct ProductReviewState {
    bool initialLoading = true;
    bool refreshing = false;
    bool loadingMore = false;
    std::optional<QString> error;
    QList<ProductReview> items;
    std::optional<ProductReviewSummary> summary;
    int page = 1;
    int totalPages = 0;
    int total = 0;
    // Compared by object, never by value: a new filter object is a change.
    FilterPtr filter = ProductReviewFilter::defaultFilter();

    bool operator==(const ProductReviewState &) const = default;
};

// The review inbox: pages of 10 under the filter in force, the store's summary beside them, and
// the reply actions, which patch the loaded list in place. Every emit reaches the screen.
class ProductReviewCubit final : public Cubit<ProductReviewState> {
public:
    static constexpr int kPageSize = 10;

    explicit ProductReviewCubit(std::shared_ptr<ProductReviewRepository> repository);

    // The first page and the summary; `refresh` for a pull-down refresh. An answer that a newer
    // load replaced (another filter, a retry) is dropped.
    QCoro::Task<> load(bool refresh = false);
    // The next page of the list in force; its answer joins only the list it was asked for.
    QCoro::Task<> loadMore();
    // The same object does nothing; any other one empties the list and reloads.
    void updateFilter(FilterPtr filter);
    void clearFilters();

    QCoro::Task<ProductReview> replyToReview(QString reviewId, QString reply);
    QCoro::Task<ProductReview> updateReply(QString reviewId, QString reply);
    QCoro::Task<> deleteReply(QString reviewId);

    // The list request of a filter: replied only for the two reply states, photos only as true.
    struct ListRequest {
        std::optional<int> rating;
        std::optional<bool> replied;
        std::optional<bool> hasImages;
        QString query;
    };
    static ListRequest requestFrom(const ProductReviewFilter &filter);

private:
    QList<ProductReview> patched(const ProductReview &review) const;
    QCoro::Task<> refreshSummary();

    std::shared_ptr<ProductReviewRepository> repository_;
    PageLoads pages_;
};

} // namespace product_review
