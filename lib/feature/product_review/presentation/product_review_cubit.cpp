/*
 * Keeps the review inbox state: the list with its paging, the filter and the summary. `load`
 * fetches the first page and `loadMore` appends the next; both take a step from `pages_` before
 * awaiting, and the answer's `current` flag decides whether the result may touch the list. The
 * reply methods wait for the server first and then patch the matching item by id. Code that
 * resumes after an await checks `isClosed` before it emits.
 */
#include "feature/product_review/presentation/product_review_cubit.h"

#include "core/errors/error_message.h"
#include "core/state/await_page.h"
#include "core/state/detached.h"
#include "core/state/when_all.h"

namespace product_review {

namespace {

// Any failure of the summary stands in as the empty summary.
QCoro::Task<ProductReviewSummary> summaryOrEmpty(std::shared_ptr<ProductReviewRepository> repository) {
    // Catching here keeps a failed summary from failing the list that `load` awaits together with
    // it.
    try {
        auto call = repository->getSummary();
        co_return co_await std::move(call);
    } catch (...) {
        co_return ProductReviewSummary{};
    }
}

// Not a coroutine itself: `request` is copied into the by-value parameters of `listReviews` during
// the call, so the reference need not outlive it.
QCoro::Task<ProductReviewListResult> listPage(std::shared_ptr<ProductReviewRepository> repository, int page,
                                              const ProductReviewCubit::ListRequest &request) {
    return repository->listReviews(page, ProductReviewCubit::kPageSize, request.rating, request.replied,
                                   request.hasImages, request.query);
}

// Page numbers come from the answer, not from the request, and a successful page clears an earlier
// error.
void takeNumbers(ProductReviewState &s, const ProductReviewListResult &page) {
    s.page = page.page;
    s.totalPages = page.totalPages;
    s.total = page.total;
    s.error.reset();
}

} // namespace

ProductReviewCubit::ProductReviewCubit(std::shared_ptr<ProductReviewRepository> repository)
    : Cubit(ProductReviewState{}, Delivery::everyEmit), repository_(std::move(repository)) {}

ProductReviewCubit::ListRequest ProductReviewCubit::requestFrom(const ProductReviewFilter &filter) {
    ListRequest request;
    request.rating = filter.rating;
    // With status `all`, `replied` stays empty and no limit is sent. Likewise `hasImages` is
    // either true or empty, because an unset photo filter means all reviews, not those without
    // photos.
    if (filter.status == ReviewFilterStatus::replied) request.replied = true;
    if (filter.status == ReviewFilterStatus::unreplied) request.replied = false;
    if (filter.hasImagesOnly) request.hasImages = true;
    request.query = filter.query;
    return request;
}

QCoro::Task<> ProductReviewCubit::load(bool refresh) {
    auto self = keepAlive();
    const auto step = pages_.first();
    if (auto spinning = withFirstPageSpinner(state(), refresh)) emit(std::move(*spinning));
    // The lambda holds copies of the repository and the request, so a later filter change cannot
    // alter a request already under way.
    auto paging = awaitPage(step, [repository = repository_, request = requestFrom(*state().filter)] {
        return whenAll(listPage(repository, 1, request), summaryOrEmpty(repository));
    });
    auto answer = co_await std::move(paging);
    // An overtaken answer is dropped whole, whether it succeeded or failed, so it cannot overwrite
    // the newer list.
    if (isClosed() || !answer.current) co_return;
    if (!answer.value) {
        const QString failure = errorMessage(answer.failure);
        // A failure leaves the items, numbers and summary as they were; only the spinners end and
        // the error appears.
        emit(with(state(), [&](auto &s) {
            s.initialLoading = false;
            s.refreshing = false;
            s.error = failure;
        }));
        co_return;
    }
    auto &page = std::get<0>(*answer.value);
    emit(with(state(), [&](auto &s) {
        s.initialLoading = false;
        s.refreshing = false;
        s.items = std::move(page.items);
        s.summary = std::move(std::get<1>(*answer.value));
        takeNumbers(s, page);
    }));
}

QCoro::Task<> ProductReviewCubit::loadMore() {
    auto self = keepAlive();
    // The condition is false while another page is loading or when the last one is shown, as with
    // page 3 of 3.
    const auto step = pages_.more(!state().loadingMore && state().page < state().totalPages);
    if (!step) co_return;
    const int nextPage = state().page + 1;
    emit(with(state(), [](auto &s) { s.loadingMore = true; }));
    auto paging = awaitPage(*step, [repository = repository_, nextPage, request = requestFrom(*state().filter)] {
        return listPage(repository, nextPage, request);
    });
    auto answer = co_await std::move(paging);
    if (isClosed()) co_return;
    const QString failure = answer.value ? QString() : errorMessage(answer.failure);
    // A page of a list replaced meanwhile only ends its spinner.
    emit(with(state(), [&](auto &s) {
        s.loadingMore = false;
        if (!answer.current) return;
        if (!answer.value) {
            s.error = failure;
            return;
        }
        s.items.append(answer.value->items);
        takeNumbers(s, *answer.value);
    }));
}

void ProductReviewCubit::updateFilter(FilterPtr filter) {
    // Filters are compared by pointer, so an equal filter in a new object still reloads. Since
    // `defaultFilter` returns one shared object, a second `clearFilters` in a row does nothing.
    if (!filter || filter == state().filter) return;
    emit(with(state(), [&](auto &s) {
        s.filter = std::move(filter);
        // The reset to page 1 of 0 also blocks `loadMore`, since 1 < 0 is false, until the new
        // first page arrives.
        s.items.clear();
        s.page = 1;
        s.totalPages = 0;
    }));
    detached(load(), "[ProductReviewCubit]");
}

void ProductReviewCubit::clearFilters() { updateFilter(ProductReviewFilter::defaultFilter()); }

// Changes a copy of the list and leaves the state's own untouched. If the review is no longer
// listed, for instance after a filter change, the copy equals the current list.
QList<ProductReview> ProductReviewCubit::patched(const ProductReview &review) const {
    QList<ProductReview> items = state().items;
    for (auto &item : items)
        if (item.id == review.id) item = review;
    return items;
}

// Takes no `keepAlive` of its own: the calling methods hold theirs until this task is done.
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

// A failed request throws to the caller before anything is emitted. The answered review stays in
// the list even under the `unreplied` filter, until the next load.
QCoro::Task<ProductReview> ProductReviewCubit::replyToReview(QString reviewId, QString reply) {
    auto self = keepAlive();
    auto call = repository_->reply(reviewId, reply);
    ProductReview review = co_await std::move(call);
    // The reply is already stored on the server, so the caller gets the review even when the cubit
    // has closed meanwhile.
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
    // No summary refresh follows, unlike after a new or deleted reply.
    if (!isClosed()) emit(with(state(), [&](auto &s) { s.items = patched(review); }));
    co_return review;
}

QCoro::Task<> ProductReviewCubit::deleteReply(QString reviewId) {
    auto self = keepAlive();
    auto call = repository_->deleteReply(reviewId);
    co_await std::move(call);
    if (isClosed()) co_return;
    // The delete call returns no review to patch in, so text and time of the reply are cleared by
    // hand; `hasReply` is then false for that item.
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
