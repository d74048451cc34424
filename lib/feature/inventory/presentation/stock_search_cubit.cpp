/*
 * Runs the typed, photo and barcode searches and publishes their progress as one StockSearchState.
 * A search asks the repository through answerOf, which turns a thrown failure into a value, and on
 * success passes the product ids to showProducts, which loads the stock list. Typed searches wait
 * for a pause and carry a ticket from generation_, so a newer edit, a photo search or a barcode
 * hit makes their answers stale. The search coroutines hold keepAlive() across their waits and
 * test isClosed() before they touch the state again.
 */
#include "feature/inventory/presentation/stock_search_cubit.h"

#include "core/errors/app_exception.h"
#include "core/state/detached.h"
#include "feature/product/domain/product_queries.h"
#include "feature/product/domain/product_repository.h"

#include <exception>
#include <utility>

namespace inventory {

namespace {

// The failure as it reads itself: the server's message for the API client's failures.
QString failureText(const std::exception &failure) {
    if (const auto *app = dynamic_cast<const AppException *>(&failure)) return app->message;
    return QString::fromUtf8(failure.what());
}

// A catalogue answer, or the text of its failure.
template <class T>
struct CatalogueAnswer {
    // Empty means the request failed. Callers test this and not the failure text, which may itself
    // be empty.
    std::optional<T> value;
    QString failure;
};

// Catching here lets callers go on with co_await after a failure, which C++ forbids inside a catch
// block.
template <class T>
QCoro::Task<CatalogueAnswer<T>> answerOf(QCoro::Task<T> request) {
    CatalogueAnswer<T> out;
    try {
        auto value = co_await std::move(request);
        out.value = std::move(value);
    } catch (const std::exception &e) {
        out.failure = failureText(e);
    }
    co_return out;
}

QStringList idsOf(const QList<product::Product> &found) {
    QStringList ids;
    for (const auto &product : found) ids << product.id;
    return ids;
}

} // namespace

StockSearchCubit::StockSearchCubit(std::shared_ptr<product::ProductRepository> products, StockListTarget target,
                                   std::shared_ptr<RefreshClock> clock)
    : Cubit(StockSearchState{}), products_(std::move(products)), target_(std::move(target)), clock_(std::move(clock)) {}

StockSearchCubit::~StockSearchCubit() { cancelPause(); }

void StockSearchCubit::close() {
    cancelPause();
    Cubit::close();
}

// Zero stands for no pause, so a second call, as when the destructor follows close(), does
// nothing.
void StockSearchCubit::cancelPause() {
    if (pause_) clock_->cancel(pause_);
    pause_ = 0;
}

void StockSearchCubit::clearActivePhoto() {
    if (!state().photos.active) return;
    emit(with(state(), [](StockSearchState &s) { s.photos.active.reset(); }));
}

void StockSearchCubit::notify(StockSearchState &state, StockSearchNotice::Kind kind, QString key, QString error) {
    // The raised serial turns the same failure twice in a row into two different notices, so the
    // view shows both.
    state.notice = StockSearchNotice{kind, std::move(key), std::move(error), ++notices_};
}

void StockSearchCubit::failed(QString key, QString failure) {
    emit(with(state(), [&](StockSearchState &s) {
        s.isSearching = false;
        notify(s, StockSearchNotice::Kind::error, std::move(key), std::move(failure));
    }));
}

void StockSearchCubit::nameSearchChanged(QString text) {
    if (isClosed()) return;
    cancelPause();
    const QString trimmed = text.trimmed();
    // Taken for blank text too: an answer still on its way for the earlier text must not replace
    // the full list.
    const auto ticket = generation_.next();
    // Typing ends a photo search.
    emit(with(state(), [&](StockSearchState &s) {
        // Kept untrimmed, because the view compares it with the field and would otherwise rewrite
        // the field when the user types a trailing blank.
        s.searchText = text;
        s.photos.active.reset();
    }));
    if (trimmed.isEmpty()) {
        target_.reloadInventory();
        return;
    }
    // The destructor cancels the pause, so the callback never outlives the holder.
    pause_ = clock_->schedule(kSearchDelayMs, [this, trimmed, ticket] {
        // The pause has fired, so its id is dropped first and hasPendingNameSearch() turns false.
        pause_ = 0;
        if (!isClosed()) detached(runNameSearch(trimmed, ticket), "[StockSearch]");
    });
}

QCoro::Task<void> StockSearchCubit::runNameSearch(QString text, RequestGeneration::Ticket ticket) {
    auto self = keepAlive();
    product::ProductListQuery query;
    query.page = 1;
    query.limit = kResultLimit;
    query.search = text;
    auto asking = answerOf(products_->listProducts(query));
    const auto found = co_await std::move(asking);
    // If the answer for "mi" arrives after "milk" was typed, its ticket is no longer current and
    // the answer is dropped.
    if (isClosed() || !generation_.isCurrent(ticket)) co_return;
    if (!found.value) {
        // A typed search never blocks the window, so a scan or photo search still running keeps
        // its overlay.
        emit(with(state(), [&](StockSearchState &s) {
            notify(s, StockSearchNotice::Kind::error, QStringLiteral("inventory_page.feedback.search_failed"), found.failure);
        }));
        co_return;
    }
    auto showing = showProducts(idsOf(*found.value));
    co_await std::move(showing);
}

QCoro::Task<void> StockSearchCubit::showProducts(QStringList ids) {
    auto self = keepAlive();
    if (isClosed()) co_return;
    auto loading = target_.loadInventoryByProductIds(std::move(ids));
    co_await std::move(loading);
}

QCoro::Task<void> StockSearchCubit::searchByImage(ImageFile file) {
    auto self = keepAlive();
    if (isClosed()) co_return;
    emit(with(state(), [&](StockSearchState &s) { s.photos.add(file, file); }));
    auto searching = runImageSearch(std::move(file));
    co_await std::move(searching);
}

QCoro::Task<void> StockSearchCubit::removeRecentImage(ImageFile file) {
    auto self = keepAlive();
    if (isClosed()) co_return;
    // Works on a copy, because remove() both changes the photos and tells what follows: search
    // another photo, reload the full list, or neither.
    RecentImageSearches photos = state().photos;
    const auto removal = photos.remove(file);
    emit(with(state(), [&](StockSearchState &s) { s.photos = photos; }));
    using Next = RecentImageSearches::Next;
    if (removal.next == Next::searchOther) {
        auto searching = runImageSearch(*removal.search);
        co_await std::move(searching);
    } else if (removal.next == Next::clearAndRefresh) {
        target_.reloadInventory();
    }
}

void StockSearchCubit::closeImageResults() {
    if (isClosed()) return;
    clearActivePhoto();
    target_.reloadInventory();
}

QCoro::Task<void> StockSearchCubit::runImageSearch(ImageFile file) {
    auto self = keepAlive();
    // A text search still waiting would replace the photo's results under its banner.
    cancelPause();
    // The line above stops a text search still waiting; this one drops the answer of a text search
    // already sent.
    generation_.invalidate();
    emit(with(state(), [](StockSearchState &s) { s.isSearching = true; }));
    auto asking = answerOf(products_->searchByImage(file.path, 1, kResultLimit, std::nullopt));
    const auto found = co_await std::move(asking);
    if (isClosed()) co_return;
    if (!found.value) {
        failed(QStringLiteral("inventory_page.feedback.image_search_failed"), found.failure);
        co_return;
    }
    // No match ends the photo search: the active photo is cleared along with the message, so the
    // banner does not stand over the full list.
    if (found.value->isEmpty()) {
        emit(with(state(), [&](StockSearchState &s) {
            s.isSearching = false;
            s.photos.active.reset();
            notify(s, StockSearchNotice::Kind::info, QStringLiteral("inventory_page.feedback.no_matching_products"));
        }));
        target_.reloadInventory();
        co_return;
    }
    // Cleared before the stock loads, so the window is blocked for the catalogue request alone.
    emit(with(state(), [](StockSearchState &s) { s.isSearching = false; }));
    auto showing = showProducts(idsOf(*found.value));
    co_await std::move(showing);
}

QCoro::Task<void> StockSearchCubit::searchByBarcode(QString scanned) {
    auto self = keepAlive();
    const QString code = scanned.trimmed();
    if (isClosed() || code.isEmpty()) co_return;
    emit(with(state(), [](StockSearchState &s) { s.isSearching = true; }));
    product::ProductDetailQuery query;
    query.barcode = code;
    auto asking = answerOf(products_->getProductById(query));
    const auto found = co_await std::move(asking);
    if (isClosed()) co_return;
    if (!found.value) {
        failed(QStringLiteral("inventory_page.feedback.barcode_search_failed"), found.failure);
        co_return;
    }
    // Done once the product is found, so a failed scan leaves a typed search in place.
    cancelPause();
    generation_.invalidate();
    emit(with(state(), [&](StockSearchState &s) {
        s.isSearching = false;
        s.photos.active.reset();
        s.searchText = found.value->name;
    }));
    auto showing = showProducts({found.value->id});
    co_await std::move(showing);
}

} // namespace inventory
