#pragma once

// Included only by the source of each paged list holder, which instantiates it for its types.

#include "core/errors/error_message.h"
#include "core/state/detached.h"
#include "core/state/paged_search_cubit.h"

template <class S, class L, class G, class E, class I>
void PagedSearchCubit<S, L, G, E, I>::cancelSearchDebounce() {
    if (pendingSearch_) clock_->cancel(pendingSearch_);
    pendingSearch_ = 0;
}

template <class S, class L, class G, class E, class I>
QCoro::Task<> PagedSearchCubit<S, L, G, E, I>::fetch(bool append, int page, std::optional<QString> search,
                                                     std::optional<QString> status) {
    auto self = this->keepAlive();
    if (this->isClosed()) co_return;
    const auto ticket = generation_.next();
    try {
        auto call = fetchPage(page, search, status);
        auto received = co_await std::move(call);
        if (this->isClosed() || !generation_.isCurrent(ticket)) co_return;
        L next;
        if (append)
            if (const auto *current = loaded()) next.*fields_.items = (*current).*fields_.items;
        next.*fields_.hasMore = received.size() >= kPageSize;
        (next.*fields_.items).append(received);
        next.*fields_.page = page;
        next.*fields_.search = search;
        next.*fields_.status = status;
        complete(next);
        this->emit(std::move(next));
    } catch (const std::exception &e) {
        if (this->isClosed() || !generation_.isCurrent(ticket)) co_return;
        this->emit(E{errorMessage(e)});
    }
}

template <class S, class L, class G, class E, class I>
QCoro::Task<> PagedSearchCubit<S, L, G, E, I>::reload(std::optional<QString> search, std::optional<QString> status) {
    auto self = this->keepAlive();
    this->emit(G{});
    auto fetching = fetch(false, 1, std::move(search), std::move(status));
    co_await std::move(fetching);
}

template <class S, class L, class G, class E, class I>
QCoro::Task<> PagedSearchCubit<S, L, G, E, I>::refresh() {
    auto self = this->keepAlive();
    if (this->isClosed()) co_return;
    cancelSearchDebounce();
    const auto *current = loaded();
    auto reloading = reload(current ? (*current).*fields_.search : std::nullopt, current ? (*current).*fields_.status : std::nullopt);
    co_await std::move(reloading);
}

template <class S, class L, class G, class E, class I>
QCoro::Task<> PagedSearchCubit<S, L, G, E, I>::loadMore() {
    auto self = this->keepAlive();
    if (this->isClosed()) co_return;
    cancelSearchDebounce();
    const auto *current = loaded();
    if (!current || !((*current).*fields_.hasMore)) co_return;
    auto fetching = fetch(true, (*current).*fields_.page + 1, (*current).*fields_.search, (*current).*fields_.status);
    co_await std::move(fetching);
}

template <class S, class L, class G, class E, class I>
QCoro::Task<> PagedSearchCubit<S, L, G, E, I>::search(QString text, bool immediate) {
    auto self = this->keepAlive();
    if (this->isClosed()) co_return;
    const QString trimmed = text.trimmed();
    const std::optional<QString> query = trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
    cancelSearchDebounce();
    if (const auto *current = loaded(); current && (*current).*fields_.search == query) co_return;
    if (immediate) {
        auto running = runSearch(query);
        co_await std::move(running);
        co_return;
    }
    // Closing and destruction cancel the timer, so `this` is alive when it fires.
    pendingSearch_ = clock_->schedule(kSearchDelayMs, [this, query] {
        pendingSearch_ = 0;
        detached(runSearch(query), "[PagedSearchCubit]");
    });
}

template <class S, class L, class G, class E, class I>
QCoro::Task<> PagedSearchCubit<S, L, G, E, I>::runSearch(std::optional<QString> query) {
    auto self = this->keepAlive();
    if (this->isClosed()) co_return;
    const auto *current = loaded();
    auto reloading = reload(query, current ? (*current).*fields_.status : std::nullopt);
    co_await std::move(reloading);
}

template <class S, class L, class G, class E, class I>
QCoro::Task<> PagedSearchCubit<S, L, G, E, I>::filterByStatus(std::optional<QString> status) {
    auto self = this->keepAlive();
    if (this->isClosed()) co_return;
    cancelSearchDebounce();
    const auto *current = loaded();
    auto reloading = reload(current ? (*current).*fields_.search : std::nullopt, status);
    co_await std::move(reloading);
}

template <class S, class L, class G, class E, class I>
void PagedSearchCubit<S, L, G, E, I>::close() {
    cancelSearchDebounce();
    generation_.invalidate();
    Cubit<S>::close();
}
