/*
 * Loads the store's locations page by page and deletes single ones, publishing the progress as new
 * states. The constructor routes both event types to coroutines, which call the repository, turn
 * an exception into text and check that the bloc is still open before they emit the outcome. A
 * ticket from lists_ ties a fetch to its list, so a late answer to a replaced list changes
 * nothing.
 */
#include "feature/location/presentation/location_list_bloc.h"

#include "core/errors/error_message.h"

namespace location {

LocationListBloc::LocationListBloc(std::shared_ptr<LocationRepository> repository)
    : Bloc(LocationListState{}), repository_(std::move(repository)) {
    on<FetchLocations>([this](FetchLocations event) { return fetch(std::move(event)); });
    on<DeleteLocation>([this](DeleteLocation event) { return remove(std::move(event)); });
}

QCoro::Task<> LocationListBloc::fetch(FetchLocations event) {
    auto self = keepAlive();
    const bool firstPage = event.page == 1;
    // Two quick asks for page 3 append it once: the second finds isFetchingMore set and ends here.
    if (!firstPage && (state().hasReachedMax || state().isFetchingMore)) co_return;
    // A first page starts a new list; a further page belongs to the list it was asked for.
    const auto ticket = firstPage ? lists_.next() : lists_.current();
    if (firstPage) {
        emit(with(state(), [&](auto &s) {
            s.status = LocationListStatus::loading;
            s.locations.clear();
            s.activeSearch = event.search;
            s.hasReachedMax = false;
            s.isFetchingMore = false;
        }));
    } else {
        emit(with(state(), [](auto &s) { s.isFetchingMore = true; }));
    }
    LocationQuery query;
    query.page = event.page;
    query.limit = kPageSize;
    query.search = event.search;
    std::optional<QList<LocationModel>> page;
    QString failure;
    try {
        auto call = repository_->getLocations(query);
        page = co_await std::move(call);
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    // If a search for "b" starts while "a" is still loading, the answer to "a" ends here, and so
    // does its failure.
    if (isClosed() || !lists_.isCurrent(ticket)) co_return;
    if (page) {
        emit(with(state(), [&](auto &s) {
            if (firstPage) s.locations = *page;
            else s.locations.append(*page);
            s.status = LocationListStatus::success;
            s.currentPage = event.page;
            s.totalCount = int(s.locations.size());
            // Seven rows end the paging; exactly twenty leave it open, even if the next page then
            // turns out empty.
            s.hasReachedMax = page->size() < kPageSize;
            s.isFetchingMore = false;
        }));
    } else {
        emit(with(state(), [&](auto &s) {
            s.status = LocationListStatus::failure;
            s.errorMessage = failure;
            s.isFetchingMore = false;
        }));
    }
}

QCoro::Task<> LocationListBloc::remove(DeleteLocation event) {
    auto self = keepAlive();
    QString failure;
    bool removed = false;
    try {
        auto call = repository_->deleteLocation(event.id);
        co_await std::move(call);
        removed = true;
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    if (isClosed()) co_return;
    if (removed) {
        emit(with(state(), [&](auto &s) {
            // Matching by id needs no ticket: a list loaded meanwhile loses the same location, or
            // stays as it is without it.
            s.locations.removeIf([&](const LocationModel &l) { return l.id == event.id; });
        }));
    } else {
        emit(with(state(), [&](auto &s) {
            s.status = LocationListStatus::failure;
            s.errorMessage = failure;
        }));
    }
}

} // namespace location
