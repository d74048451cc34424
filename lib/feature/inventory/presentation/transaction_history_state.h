#pragma once

#include "feature/inventory/domain/inventory_transaction.h"

#include <QList>
#include <QString>

#include <exception>
#include <variant>

// What the movement history shows: nothing yet, the first page loading, a list (possibly
// loading its next page), or a failure.
namespace inventory {

namespace history_state {
struct Initial {
    bool operator==(const Initial &) const = default;
};
struct Loading {
    bool operator==(const Loading &) const = default;
};
// `query` is the query of the last page loaded, the one `meta` describes; items of every page so far.
struct LoadingMore {
    QList<InventoryTransaction> items;
    PaginationMeta meta;
    TransactionListQuery query;
    bool operator==(const LoadingMore &) const = default;
};
struct Loaded {
    QList<InventoryTransaction> items;
    PaginationMeta meta;
    TransactionListQuery query;
    bool operator==(const Loaded &) const = default;
};
struct Failure {
    QString message;
    std::exception_ptr cause;  // worded again in the language shown; none when only the text is known
    bool operator==(const Failure &) const = default;
};
} // namespace history_state

using TransactionHistoryState = std::variant<history_state::Initial, history_state::Loading, history_state::LoadingMore,
                                             history_state::Loaded, history_state::Failure>;

// Whether a page follows the shown list's last one. A page count of 0 (not known) ends nothing.
bool hasMore(const TransactionHistoryState &state);

// "TransactionHistoryState.initial()", "TransactionHistoryState.loaded(items: [...], meta: ..., query: ...)", ...
QString toString(const TransactionHistoryState &state);

} // namespace inventory
