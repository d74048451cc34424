/*
 * Keeps the product list's state through loading, paging, filtering, delayed text search and photo
 * search. Handlers that fetch take a ticket from generation_, emit an interim state and pass their
 * request to settle(), which publishes the answer only while that ticket is current. Starting a
 * new list makes older tickets stale, so a late answer cannot overwrite a newer list. The state's
 * activeQuery carries filters and page number from one request to the next, while
 * activeImageSearchFile decides whether refreshing and paging go to the photo search or the
 * ordinary list.
 */
#include "feature/product/presentation/product_list_bloc.h"

#include "core/errors/error_message.h"

#include <algorithm>
#include <iterator>

namespace product {

using namespace list_events;

// Both buildQuery() and onFiltersApplied() put this in their query, so first and further pages ask
// for the same fields.
const QString ProductListBloc::kProjection = QStringLiteral(
    "name,sku,barcode,selling_price,status,price,compare_at_price,coin_config,hs_code,rating_avg,rating_count,"
    "thumbnail_url");

namespace {

// Back to no photo search: its hits must never mix with the ordinary list.
void endPhotoSearch(ProductListState &s, std::optional<int> page) {
    // Dropping the file is what sends onRefresh() and onLoadMore() back to the ordinary list. The
    // products themselves are not touched; callers that need an empty list clear it themselves.
    s.isImageSearching = false;
    s.imageSearchError.reset();
    s.activeImageSearchFile.reset();
    s.imageSearchPage = page;
}

// A page as the list shows it: without the product held above the pages. A page that does not
// hold it goes as it came, uncopied.
QList<Product> withoutPinned(const QList<Product> &page, const std::optional<QString> &pinnedId) {
    // Reads pinnedId without a check of its own. The test below looks for an empty pinnedId first
    // and so never runs this without a value.
    const auto pinned = [&](const Product &p) { return p.id == *pinnedId; };
    if (!pinnedId || std::none_of(page.cbegin(), page.cend(), pinned)) return page;
    QList<Product> rest;
    // At least one product is known to match here, so the size is never negative.
    rest.reserve(page.size() - 1);
    std::copy_if(page.cbegin(), page.cend(), std::back_inserter(rest), [&](const Product &p) { return !pinned(p); });
    return rest;
}

} // namespace

ProductListBloc::ProductListBloc(std::shared_ptr<ProductRepository> repository, std::shared_ptr<RefreshClock> clock)
    : Bloc(ProductListState{}), repository_(std::move(repository)), clock_(std::move(clock)) {
    on<list_events::Load>([this](list_events::Load e) { return onLoad(std::move(e.created)); });
    on<Refresh>([this](Refresh) { return onRefresh(); });
    on<LoadMore>([this](LoadMore) { return onLoadMore(); });
    on<SearchChanged>([this](SearchChanged e) { return onSearchChanged(std::move(e.search)); });
    on<FiltersApplied>([this](FiltersApplied e) { return onFiltersApplied(std::move(e.query)); });
    on<ViewModeChanged>([this](ViewModeChanged e) -> QCoro::Task<> {
        // Takes no ticket, so a request on its way goes on undisturbed.
        emit(with(state(), [&](auto &s) { s.viewMode = e.mode; }));
        co_return;
    });
    on<SearchByImage>([this](SearchByImage e) { return onSearchByImage(std::move(e.imageFile)); });
    on<ClearImageSearch>([this](ClearImageSearch) { return onClearImageSearch(); });
}

ProductListBloc::~ProductListBloc() { cancelSearchPause(); }

void ProductListBloc::close() {
    cancelSearchPause();
    Bloc::close();
}

// The timer's callback holds a bare pointer to this bloc, which is why both close() and the
// destructor come through here. An id of 0 means no timer is pending.
void ProductListBloc::cancelSearchPause() {
    if (searchPause_) clock_->cancel(searchPause_);
    searchPause_ = 0;
}

std::optional<QString> ProductListBloc::statusFromTab(const QString &tabKey) {
    const auto status = ProductStatusX::fromTabKey(tabKey);
    if (!status) return std::nullopt;
    return wireValue(*status);
}

// Search, categories, prices and sort come from the active query, but the status comes from the
// selected tab. Whoever changes the status must therefore change selectedTab too, as
// onFiltersApplied() does.
ProductListQuery ProductListBloc::buildQuery(int page) const {
    const ProductListQuery base = state().activeQuery.value_or(ProductListQuery{});
    ProductListQuery query;
    query.page = page;
    query.limit = kPageSize;
    query.search = base.search;
    query.categoryIds = base.categoryIds;
    query.minPrice = base.minPrice;
    query.maxPrice = base.maxPrice;
    query.sort = base.sort;
    query.status = statusFromTab(state().selectedTab);
    query.projection = kProjection;
    return query;
}

// Needs activeImageSearchFile to be set, as it is read without a check. Of the active filter only
// the categories are passed on.
QCoro::Task<QList<Product>> ProductListBloc::photoPage(int page) const {
    const auto &query = state().activeQuery;
    return repository_->searchByImage(state().activeImageSearchFile->path, page, kPageSize,
                                      query ? query->categoryIds : std::nullopt);
}

// Returns true when it published something, be it the answer or the failure, and false when the
// result was dropped because the bloc closed or the ticket went stale. Both checks come after the
// wait, since either can happen during it. keepAlive() holds the bloc until the coroutine ends.
QCoro::Task<bool> ProductListBloc::settle(Ticket ticket, QCoro::Task<QList<Product>> request, Change done,
                                          Failure failed) {
    auto self = keepAlive();
    QString failure;
    try {
        auto answer = co_await std::move(request);
        if (isClosed() || !generation_.isCurrent(ticket)) co_return false;
        emit(with(state(), [&](auto &s) { done(s, answer); }));
        co_return true;
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed() || !generation_.isCurrent(ticket)) co_return false;
    emit(with(state(), [&](auto &s) { failed(s, failure); }));
    co_return true;
}

QCoro::Task<> ProductListBloc::firstListPage(Ticket ticket, ProductListQuery query, bool endsOnlyWhenEmpty,
                                             std::optional<Product> pinned) {
    auto self = keepAlive();
    auto request = repository_->listProducts(query);
    // The callbacks refer to this coroutine's own parameters. That holds only because settle() is
    // awaited before this function ends.
    auto settling = settle(
        ticket, std::move(request),
        [&](ProductListState &s, const QList<Product> &answer) {
            s.status = ProductListStatus::success;
            s.products.clear();
            s.pinnedId.reset();
            if (pinned) {
                // The pinned product goes on top, and its id is kept so that further pages can
                // leave it out as well.
                s.pinnedId = pinned->id;
                s.products.append({*pinned});
            }
            s.products.append(withoutPinned(answer, s.pinnedId));
            // Counts the answer as it came, not the rows shown. A full page that holds the pinned
            // product loses one row in the list, and counting that shorter list would end the
            // paging too early.
            s.hasReachedMax = endsOnlyWhenEmpty ? answer.isEmpty() : answer.size() < kPageSize;
            // Stored with its page number, from which onLoadMore() works out the next page.
            s.activeQuery = query;
        },
        [](ProductListState &s, const QString &text) {
            // The products stay as they are, so a failed refresh still shows the old rows.
            s.status = ProductListStatus::failure;
            s.errorMessage = text;
        });
    co_await std::move(settling);
}

// Empties the list at once and ends a photo search. A product just created is handed on to be held
// above the first page.
QCoro::Task<> ProductListBloc::onLoad(std::optional<Product> created) {
    auto self = keepAlive();
    const auto ticket = generation_.next();
    emit(with(state(), [](auto &s) {
        s.status = ProductListStatus::loading;
        s.products.clear();
        s.pinnedId.reset();
        s.hasReachedMax = false;
        endPhotoSearch(s, std::nullopt);
    }));
    auto loading = firstListPage(ticket, buildQuery(1), false, std::move(created));
    co_await std::move(loading);
}

// Unlike onLoad(), keeps the old rows until the answer is there. No pinned product is passed on,
// so a successful refresh ends the pinning.
QCoro::Task<> ProductListBloc::onRefresh() {
    auto self = keepAlive();
    const auto ticket = generation_.next();
    emit(with(state(), [](auto &s) {
        s.status = ProductListStatus::loading;
        s.hasReachedMax = false;
    }));
    if (!state().activeImageSearchFile) {
        auto loading = firstListPage(ticket, buildQuery(1), false);
        co_await std::move(loading);
        co_return;
    }
    // A refresh may replace the photo search's own first page: it ends the searching too.
    auto settling = settle(
        ticket, photoPage(1),
        [](ProductListState &s, const QList<Product> &answer) {
            s.status = ProductListStatus::success;
            s.products = answer;
            s.pinnedId.reset();
            s.hasReachedMax = answer.size() < kPageSize;
            s.imageSearchPage = 1;
            s.isImageSearching = false;
        },
        [](ProductListState &s, const QString &text) {
            s.status = ProductListStatus::failure;
            s.errorMessage = text;
            s.isImageSearching = false;
        });
    co_await std::move(settling);
}

QCoro::Task<> ProductListBloc::onLoadMore() {
    auto self = keepAlive();
    const auto &current = state();
    // While a photo search's first page is on its way, a further page would join the old list.
    if (current.hasReachedMax || current.status == ProductListStatus::loadingMore || current.isImageSearching) co_return;
    // Takes the ticket in force instead of a new one: a further page belongs to the present list
    // and must go stale when that list is replaced.
    const auto ticket = generation_.current();
    // Tells this call from a later one. If a refresh finishes meanwhile and paging starts again,
    // loadingMore belongs to the newer run, and this one must not reset it.
    const int run = ++pagingRun_;
    emit(with(state(), [](auto &s) { s.status = ProductListStatus::loadingMore; }));

    // A failed further page changes nothing: the next one asks for the same page again.
    const Failure unchanged = [](ProductListState &s, const QString &) { s.status = ProductListStatus::success; };
    // Stays false when settle() drops the page. A changed search text, for example, makes the
    // ticket stale without setting a status, so loadingMore would remain and block further paging;
    // the check at the end undoes that.
    bool published = false;
    if (state().activeImageSearchFile) {
        const int page = state().imageSearchPage.value_or(1) + 1;
        auto settling = settle(
            ticket, photoPage(page),
            [page](ProductListState &s, const QList<Product> &answer) {
                s.status = ProductListStatus::success;
                s.products.append(answer);
                s.hasReachedMax = answer.size() < kPageSize;
                // The page number moves on only with a successful answer: from page 1 this asks
                // for 2, and after a failure for 2 again. The ordinary list does the same through
                // activeQuery.
                s.imageSearchPage = page;
            },
            unchanged);
        published = co_await std::move(settling);
    } else {
        const int page = (state().activeQuery ? state().activeQuery->page : 1) + 1;
        const ProductListQuery query = buildQuery(page);
        auto request = repository_->listProducts(query);
        auto settling = settle(
            ticket, std::move(request),
            [&query](ProductListState &s, const QList<Product> &answer) {
                s.status = ProductListStatus::success;
                s.products.append(withoutPinned(answer, s.pinnedId));
                s.hasReachedMax = answer.size() < kPageSize;
                s.activeQuery = query;
            },
            unchanged);
        published = co_await std::move(settling);
    }
    // The page was for a list that has been replaced; unless something newer set the status
    // meanwhile, paging must not stay blocked.
    if (!published && !isClosed() && run == pagingRun_ && state().status == ProductListStatus::loadingMore)
        emit(with(state(), [](auto &s) { s.status = ProductListStatus::success; }));
}

// Stores the new text at once but waits with the request. Each further change cancels the running
// pause and starts a new one, so quick typing leads to a single refresh, whose buildQuery() picks
// up the latest text.
QCoro::Task<> ProductListBloc::onSearchChanged(QString search) {
    auto self = keepAlive();
    cancelSearchPause();
    // What is on its way belongs to the old search.
    generation_.invalidate();
    ProductListQuery query = state().activeQuery.value_or(ProductListQuery{});
    query.page = 1;
    // An empty text removes the search term instead of searching for nothing.
    query.search = search.isEmpty() ? std::nullopt : std::optional(search);
    emit(with(state(), [&](auto &s) { s.activeQuery = query; }));
    searchPause_ = clock_->schedule(kSearchDelayMs, [this] {
        // The timer is spent, so its id is forgotten before anything could try to cancel it.
        searchPause_ = 0;
        if (!isClosed()) add(Refresh{});
    });
    co_return;
}

QCoro::Task<> ProductListBloc::onFiltersApplied(ProductListQuery given) {
    auto self = keepAlive();
    const auto ticket = generation_.next();
    const std::optional<QString> status =
        given == ProductListQuery{} ? std::nullopt : (given.status ? given.status : statusFromTab(state().selectedTab));

    ProductListQuery query;
    query.page = 1;
    query.limit = kPageSize;
    // The search text is the list's own, not the one in the given query; page, limit and
    // projection are set here as well.
    query.search = state().activeQuery ? state().activeQuery->search : std::nullopt;
    query.categoryIds = given.categoryIds;
    query.minPrice = given.minPrice;
    query.maxPrice = given.maxPrice;
    query.sort = given.sort;
    query.status = status;
    query.projection = kProjection;

    emit(with(state(), [&](auto &s) {
        s.status = ProductListStatus::loading;
        s.products.clear();
        s.pinnedId.reset();
        s.hasReachedMax = false;
        // Brings the tab in line with the filter, because buildQuery() takes the status of later
        // pages from it.
        s.selectedTab = ProductStatusX::tabKeyFromApiValue(status);
        // Stored before the request, so a refresh after a failed one still uses this filter.
        s.activeQuery = query;
        endPhotoSearch(s, std::nullopt);
    }));
    // A first page after a filter ends the paging only when it is empty.
    auto loading = firstListPage(ticket, std::move(query), true);
    co_await std::move(loading);
}

// The file has to be in the state before photoPage() reads it. The old rows stay until the hits
// arrive, and isImageSearching keeps onLoadMore() from adding to them.
QCoro::Task<> ProductListBloc::onSearchByImage(ImageFile file) {
    auto self = keepAlive();
    const auto ticket = generation_.next();
    emit(with(state(), [&](auto &s) {
        s.isImageSearching = true;
        s.imageSearchError.reset();
        s.activeImageSearchFile = file;
        s.imageSearchPage = 1;
        s.hasReachedMax = false;
    }));
    auto settling = settle(
        ticket, photoPage(1),
        [](ProductListState &s, const QList<Product> &answer) {
            s.status = ProductListStatus::success;
            s.products = answer;
            s.pinnedId.reset();
            s.hasReachedMax = answer.size() < kPageSize;
            s.isImageSearching = false;
        },
        [](ProductListState &s, const QString &text) {
            // Reported through imageSearchError alone; status and products stay as they were.
            s.isImageSearching = false;
            s.imageSearchError = text;
        });
    co_await std::move(settling);
}

// Tickets are made stale only if a photo is active, so an ordinary request on its way still
// arrives. That test has to come before the file is dropped.
QCoro::Task<> ProductListBloc::onClearImageSearch() {
    auto self = keepAlive();
    // Photo hits still on their way must not arrive after the search has ended.
    if (state().activeImageSearchFile) generation_.invalidate();
    emit(with(state(), [](auto &s) { endPhotoSearch(s, 1); }));
    co_return;
}

} // namespace product
