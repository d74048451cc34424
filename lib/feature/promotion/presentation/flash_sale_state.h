/*
 * Describes what the flash-sales section is doing as one value that holds exactly one kind at a
 * time, with only the fields that kind needs. A state is made by one of the static functions,
 * passed on whole and read through is(), asLoaded() or maybeWhen(). Comparing two states compares
 * the kinds first and the fields only when the kinds agree.
 */
#pragma once

#include "feature/promotion/domain/entities/flash_sale.h"

#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <variant>

namespace promotion {

namespace flash_sale_state {
// Kinds without fields declare equality too, because comparing the variant needs it for each
// alternative; two values of such a kind are always equal.
struct Initial {
    bool operator==(const Initial &) const = default;
};
struct Loading {
    bool operator==(const Loading &) const = default;
};
struct Loaded {
    // The cubit puts the whole accumulated list here, not just the newest page; `page` is the last
    // page it reached.
    QList<FlashSale> sales;
    int page = 1;
    bool hasMore = true;
    bool isLoadingMore = false;
    bool operator==(const Loaded &) const = default;
};
struct Submitting {
    bool operator==(const Submitting &) const = default;
};
struct Success {
    bool operator==(const Success &) const = default;
};
struct Stopped {
    // The sale as the repository answered it, not the entry in the list, which the reload after
    // the action replaces.
    FlashSale sale;
    bool operator==(const Stopped &) const = default;
};
struct Boosted {
    FlashSale sale;
    bool operator==(const Boosted &) const = default;
};
struct Deleted {
    bool operator==(const Deleted &) const = default;
};
struct Error {
    // Worded when the state was made. The tab's short message shows it unchanged, while its error
    // view prefers the cause.
    QString message;
    std::exception_ptr cause;  // worded again in the language shown; none when only the text is known
    // The same words again are the same failure to the screen, whatever raised them.
    bool operator==(const Error &other) const { return message == other.message; }
};
} // namespace flash_sale_state

// The handlers of FlashSaleState::maybeWhen; a kind without one goes to the fallback.
template <class R>
struct FlashSaleStateHandlers {
    // Designated initializers, as in toString(), must follow the order of these members, so moving
    // one breaks such callers.
    std::function<R()> loading;
    std::function<R()> submitting;
    std::function<R()> success;
    std::function<R(const QList<FlashSale> &sales, int page, bool hasMore, bool isLoadingMore)> loaded;
    std::function<R(const FlashSale &sale)> stopped;
    std::function<R(const FlashSale &sale)> boosted;
    std::function<R()> deleted;
    std::function<R(const QString &message)> error;
};

// The flash-sales section's state: one of nine kinds, compared by kind and fields.
struct FlashSaleState {
    using Kind = std::variant<flash_sale_state::Initial, flash_sale_state::Loading, flash_sale_state::Loaded,
                              flash_sale_state::Submitting, flash_sale_state::Success, flash_sale_state::Stopped,
                              flash_sale_state::Boosted, flash_sale_state::Deleted, flash_sale_state::Error>;
    // Initial is the first alternative, so a default-constructed state is the initial one.
    Kind kind;

    static FlashSaleState initial() { return {flash_sale_state::Initial{}}; }
    static FlashSaleState loading() { return {flash_sale_state::Loading{}}; }
    // The list is taken by value, so later changes to the caller's list do not reach the state.
    static FlashSaleState loaded(QList<FlashSale> sales, int page, bool hasMore, bool isLoadingMore) {
        return {flash_sale_state::Loaded{std::move(sales), page, hasMore, isLoadingMore}};
    }
    static FlashSaleState submitting() { return {flash_sale_state::Submitting{}}; }
    static FlashSaleState success() { return {flash_sale_state::Success{}}; }
    static FlashSaleState stopped(FlashSale sale) { return {flash_sale_state::Stopped{std::move(sale)}}; }
    static FlashSaleState boosted(FlashSale sale) { return {flash_sale_state::Boosted{std::move(sale)}}; }
    static FlashSaleState deleted() { return {flash_sale_state::Deleted{}}; }
    // Without a cause the message cannot be worded again and keeps the language it was made in.
    static FlashSaleState error(QString message, std::exception_ptr cause = {}) {
        return {flash_sale_state::Error{std::move(message), std::move(cause)}};
    }

    // T must be one of the alternatives of Kind; another type does not compile.
    template <class T>
    bool is() const { return std::holds_alternative<T>(kind); }
    // The loaded kind's fields, or null for any other kind.
    const flash_sale_state::Loaded *asLoaded() const { return std::get_if<flash_sale_state::Loaded>(&kind); }

    // Calls one function and returns its result. A matching kind whose handler is empty falls
    // through the remaining tests to `orElse`, which must therefore not be empty itself: calling
    // an empty std::function throws.
    template <class R>
    R maybeWhen(const FlashSaleStateHandlers<R> &on, const std::function<R()> &orElse) const {
        using namespace flash_sale_state;
        if (const auto *s = std::get_if<Loaded>(&kind); s && on.loaded)
            return on.loaded(s->sales, s->page, s->hasMore, s->isLoadingMore);
        if (const auto *s = std::get_if<Stopped>(&kind); s && on.stopped) return on.stopped(s->sale);
        if (const auto *s = std::get_if<Boosted>(&kind); s && on.boosted) return on.boosted(s->sale);
        if (const auto *s = std::get_if<Error>(&kind); s && on.error) return on.error(s->message);
        if (is<Loading>() && on.loading) return on.loading();
        if (is<Submitting>() && on.submitting) return on.submitting();
        if (is<Success>() && on.success) return on.success();
        if (is<Deleted>() && on.deleted) return on.deleted();
        return orElse();
    }

    // "FlashSaleState.initial()", "FlashSaleState.error(message: ...)", ...
    QString toString() const;

    bool operator==(const FlashSaleState &) const = default;
};

} // namespace promotion
