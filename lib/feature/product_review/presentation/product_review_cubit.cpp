#include "feature/product_review/presentation/product_review_cubit.h"

#include "core/errors/error_message.h"
#include "core/state/detached.h"
#include "core/state/when_all.h"

namespace product_review {

namespace {

// Any failure of the summary stands in as the empty summary.
QCoro::Task<ProductReviewSummary> summaryOrEmpty(std::shared_ptr<ProductReviewRepository> repository) {
    try {
        auto call = repository->getSummary();
        co_return co_await std::move(call);
    } catch (...) {
        co_return ProductReviewSummary{};
    }
}

} // namespace

ProductReviewCubit::ProductReviewCubit(std::shared_ptr<ProductReviewRepository> repository)
    : Cubit(ProductReviewState{}, Delivery::everyEmit), repository_(std::move(repository)) {}

ProductReviewCubit::ListRequest ProductReviewCubit::requestFrom(const ProductReviewFilter &filter) {
    ListRequest request;
    request.rating = filter.rating;
    if (filter.status == ReviewFilterStatus::replied) request.replied = true;
    if (filter.status == ReviewFilterStatus::unreplied) request.replied = false;
    if (filter.hasImagesOnly) request.hasImages = true;
    request.query = filter.query;
    return request;
}

QCoro::Task<> ProductReviewCubit::load(bool refresh) {
    auto self = keepAlive();
    const auto ticket = generation_.next();
    if (refresh) {
        emit(with(state(), [](auto &s) {
            s.refreshing = true;
            s.error.reset();
        }));
    } else if (state().items.isEmpty()) {
        emit(with(state(), [](auto &s) {
            s.initialLoading = true;
            s.error.reset();
        }));
    }
    const ListRequest request = requestFrom(*state().filter);
    std::optional<ProductReviewListResult> page;
    std::optional<QString> failure;
    try {
        auto list = repository_->listReviews(1, kPageSize, request.rating, request.replied, request.hasImages,
                                             request.query);
        auto summary = summaryOrEmpty(repository_);
        auto both = whenAll(std::move(list), std::move(summary));
        auto answers = co_await std::move(both);
        page = std::move(std::get<0>(answers));
        auto read = std::move(std::get<1>(answers));
        if (!isClosed() && generation_.isCurrent(ticket)) {
            emit(with(state(), [&](auto &s) {
                s.initialLoading = false;
                s.refreshing = false;
                s.items = page->items;
                s.summary = read;
                s.page = page->page;
                s.totalPages = page->totalPages;
                s.total = page->total;
                s.error.reset();
            }));
        }
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    if (!failure || isClosed() || !generation_.isCurrent(ticket)) co_return;
    emit(with(state(), [&](auto &s) {
        s.initialLoading = false;
        s.refreshing = false;
        s.error = failure;
    }));
}

QCoro::Task<> ProductReviewCubit::loadMore() {
    auto self = keepAlive();
    if (state().loadingMore || state().page >= state().totalPages) co_return;
    const auto ticket = generation_.current();
    const ListRequest request = requestFrom(*state().filter);
    const int nextPage = state().page + 1;
    emit(with(state(), [](auto &s) { s.loadingMore = true; }));
    std::optional<ProductReviewListResult> page;
    std::optional<QString> failure;
    try {
        auto call = repository_->listReviews(nextPage, kPageSize, request.rating, request.replied, request.hasImages,
                                             request.query);
        page = co_await std::move(call);
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    if (isClosed()) co_return;
    if (!generation_.isCurrent(ticket)) {
        // The list was replaced meanwhile: this page belongs to the old one.
        emit(with(state(), [](auto &s) { s.loadingMore = false; }));
        co_return;
    }
    emit(with(state(), [&](auto &s) {
        s.loadingMore = false;
        if (page) {
            s.items.append(page->items);
            s.page = page->page;
            s.totalPages = page->totalPages;
            s.total = page->total;
            s.error.reset();
        } else {
            s.error = failure;
        }
    }));
}

void ProductReviewCubit::updateFilter(FilterPtr filter) {
    if (!filter || filter == state().filter) return;
    emit(with(state(), [&](auto &s) {
        s.filter = std::move(filter);
        s.items.clear();
        s.page = 1;
        s.totalPages = 0;
    }));
    detached(load(), "[ProductReviewCubit]");
}

void ProductReviewCubit::clearFilters() { updateFilter(ProductReviewFilter::defaultFilter()); }

QList<ProductReview> ProductReviewCubit::patched(const ProductReview &review) const {
    QList<ProductReview> items = state().items;
    for (auto &item : items)
        if (item.id == review.id) item = review;
    return items;
}

QCoro::Task<> ProductReviewCubit::refreshSummary() {
    std::optional<ProductReviewSummary> summary;
    try {
        auto call = repository_->getSummary();
        summary = co_await std::move(call);
    } catch (...) {
        // The old summary stays; nothing is said.
    }
    if (!summary || isClosed()) co_return;
    emit(with(state(), [&](auto &s) { s.summary = summary; }));
}

QCoro::Task<ProductReview> ProductReviewCubit::replyToReview(QString reviewId, QString reply) {
    auto self = keepAlive();
    auto call = repository_->reply(reviewId, reply);
    ProductReview review = co_await std::move(call);
    if (isClosed()) co_return review;
    emit(with(state(), [&](auto &s) { s.items = patched(review); }));
    auto refreshing = refreshSummary();
    co_await std::move(refreshing);
    co_return review;
}

QCoro::Task<ProductReview> ProductReviewCubit::updateReply(QString reviewId, QString reply) {
    auto self = keepAlive();
    auto call = repository_->updateReply(reviewId, reply);
    ProductReview review = co_await std::move(call);
    if (!isClosed()) emit(with(state(), [&](auto &s) { s.items = patched(review); }));
    co_return review;
}

QCoro::Task<> ProductReviewCubit::deleteReply(QString reviewId) {
    auto self = keepAlive();
    auto call = repository_->deleteReply(reviewId);
    co_await std::move(call);
    if (isClosed()) co_return;
    emit(with(state(), [&](auto &s) {
        for (auto &item : s.items) {
            if (item.id != reviewId) continue;
            item.reply.reset();
            item.repliedAt.reset();
        }
    }));
    auto refreshing = refreshSummary();
    co_await std::move(refreshing);
}

} // namespace product_review
