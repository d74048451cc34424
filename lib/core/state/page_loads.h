#pragma once

#include "core/state/request_generation.h"

#include <memory>
#include <optional>

template <class T>
struct PageAnswer;

// The loads of one paged list: a first page makes every older answer stale, further pages
// included, and only one further page of the list on screen is asked for at a time. A step is
// a value: awaitPage (core/state/await_page.h) settles it after its answer has come, whatever
// became of the holder meanwhile.
class PageLoads {
    struct Shared {
        RequestGeneration generation;
        std::optional<RequestGeneration::Ticket> more;  // the list whose further page is on its way
    };

public:
    class Step {
    public:
        // Ends the step; true when its answer belongs to the list now shown.
        bool finish() const {
            if (more_ && shared_->more == ticket_) shared_->more.reset();
            return shared_->generation.isCurrent(ticket_);
        }

    private:
        friend class PageLoads;
        Step(std::shared_ptr<Shared> shared, RequestGeneration::Ticket ticket, bool more)
            : shared_(std::move(shared)), ticket_(ticket), more_(more) {}

        std::shared_ptr<Shared> shared_;
        RequestGeneration::Ticket ticket_;
        bool more_;
    };

    // Page 1 of a fresh list.
    Step first() { return Step(shared_, shared_->generation.next(), false); }
    // The next page of the list now shown; none when `hasMore` is false or one is on its way.
    std::optional<Step> more(bool hasMore) {
        const auto current = shared_->generation.current();
        if (!hasMore || shared_->more == current) return std::nullopt;
        shared_->more = current;
        return Step(shared_, current, true);
    }
    // Every answer on its way becomes stale.
    void invalidate() { shared_->generation.invalidate(); }

private:
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

// What a list state shows while its first page loads: the pull-down spinner on a refresh, the
// full one over an empty list, else nothing new. The state names the fields `refreshing`,
// `initialLoading`, `error` and `items`.
template <class S>
std::optional<S> withFirstPageSpinner(S state, bool refresh) {
    if (refresh) state.refreshing = true;
    else if (state.items.isEmpty()) state.initialLoading = true;
    else return std::nullopt;
    state.error.reset();
    return state;
}
