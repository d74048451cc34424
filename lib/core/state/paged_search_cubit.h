#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "core/widgets/refresh_clock.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// Where a list holder's loaded state keeps what the paging needs.
template <class Loaded, class Item>
struct PagedSearchFields {
    QList<Item> Loaded::*items;
    bool Loaded::*hasMore;
    int Loaded::*page;
    std::optional<QString> Loaded::*search;
    std::optional<QString> Loaded::*status;
};

// A searchable, filterable list read in pages of 20: a typed search waits for a 350 ms pause,
// an unchanged search sends nothing, a full page means more may follow, and only the newest
// request's answer (or failure) changes the state. Search and status of a reload come from the
// loaded state alone. The definitions live in paged_search_cubit_impl.h, included by the one
// source of each holder.
template <class State, class Loaded, class Loading, class Error, class Item>
class PagedSearchCubit : public Cubit<State> {
public:
    static constexpr int kPageSize = 20;
    static constexpr int kSearchDelayMs = 350;

    ~PagedSearchCubit() override { cancelSearchDebounce(); }

    QCoro::Task<> refresh();
    QCoro::Task<> loadMore();
    QCoro::Task<> search(QString text, bool immediate = false);
    QCoro::Task<> filterByStatus(std::optional<QString> status);
    void close() override;

protected:
    PagedSearchCubit(State initial, PagedSearchFields<Loaded, Item> fields, std::shared_ptr<RefreshClock> clock)
        : Cubit<State>(std::move(initial)), fields_(fields), clock_(std::move(clock)) {}

    // One page from the server.
    virtual QCoro::Task<QList<Item>> fetchPage(int page, std::optional<QString> search, std::optional<QString> status) = 0;
    // Fills what the loaded state carries besides the paging.
    virtual void complete(Loaded &) const {}

    // Loads page 1 afresh; `append` adds a further page to the loaded list.
    QCoro::Task<> fetch(bool append, int page, std::optional<QString> search, std::optional<QString> status);
    void cancelSearchDebounce();
    const Loaded *loaded() const { return std::get_if<Loaded>(&this->state()); }

private:
    QCoro::Task<> runSearch(std::optional<QString> query);
    QCoro::Task<> reload(std::optional<QString> search, std::optional<QString> status);

    PagedSearchFields<Loaded, Item> fields_;
    std::shared_ptr<RefreshClock> clock_;
    RequestGeneration generation_;
    int pendingSearch_ = 0;
};
