/*
 * Drives the paged history list as a chain of states. A full load goes through Loading to Loaded
 * or Failure; a further page goes from Loaded through LoadingMore and back to Loaded. Both take a
 * step from the shared page counter before asking the repository, and drop the answer if it is no
 * longer current or the cubit is closed or gone. The shown state carries the query and page data
 * itself, so refreshing and paging read them from there and must copy them out before the next
 * emit.
 */
#include "feature/inventory/presentation/transaction_history_cubit.h"

#include "core/errors/error_message.h"
#include "core/state/await_page.h"
#include "feature/inventory/domain/inventory_repository.h"

#include <QDebug>

namespace inventory {

namespace {

constexpr int kHistoryPageSize = 20;

// Overwrites the limit whatever the caller's query held, so page numbers cut the list at the same
// places from one request to the next.
TransactionListQuery historyPageOf(TransactionListQuery query, int page) {
    query.page = page;
    query.limit = kHistoryPageSize;
    return query;
}

// The quotes tell a filter whose text is "null" from an absent one, which prints bare.
QString historyOptionalText(const std::optional<QString> &value) {
    return value ? QStringLiteral("\"%1\"").arg(*value) : QStringLiteral("null");
}

QString historyQueryText(const TransactionListQuery &q) {
    // The two numbers go in first and the four texts together in one call, so a "%" sequence
    // inside a filter text is not taken for a place marker.
    return QStringLiteral("TransactionListQuery(page: %1, limit: %2, warehouseId: %3, transactionType: %4, fromDate: %5, "
                          "toDate: %6)")
        .arg(q.page)
        .arg(q.limit)
        .arg(historyOptionalText(q.warehouseId), historyOptionalText(q.transactionType), historyOptionalText(q.fromDate),
             historyOptionalText(q.toDate));
}

// Fits LoadingMore and Loaded because both have items, meta and query; of the items only the ids
// are written.
template <class ListState>
QString historyListText(const char *name, const ListState &s) {
    QStringList ids;
    for (const auto &item : s.items) ids << item.id;
    return QStringLiteral("%1(items: [%2], meta: PaginationMeta(total: %3, page: %4, limit: %5, totalPages: %6), query: %7)")
        .arg(QLatin1String(name), ids.join(QStringLiteral(", ")))
        .arg(s.meta.total)
        .arg(s.meta.page)
        .arg(s.meta.limit)
        .arg(s.meta.totalPages)
        .arg(historyQueryText(s.query));
}

} // namespace

QString toString(const TransactionHistoryState &state) {
    using namespace history_state;
    const QString body = std::visit(
        [](const auto &s) -> QString {
            using S = std::decay_t<decltype(s)>;
            // The last branch takes whatever is left, now Failure. A new state needs a branch of
            // its own, or it is treated as one with a message.
            if constexpr (std::is_same_v<S, Initial>) return QStringLiteral("initial()");
            else if constexpr (std::is_same_v<S, Loading>) return QStringLiteral("loading()");
            else if constexpr (std::is_same_v<S, LoadingMore>) return historyListText("loadingMore", s);
            else if constexpr (std::is_same_v<S, Loaded>) return historyListText("loaded", s);
            else return QStringLiteral("failure(message: %1)").arg(s.message);
        },
        state);
    return QStringLiteral("TransactionHistoryState.") + body;
}

bool hasMore(const TransactionHistoryState &state) {
    const PaginationMeta *meta = nullptr;
    if (const auto *loaded = std::get_if<history_state::Loaded>(&state)) meta = &loaded->meta;
    else if (const auto *more = std::get_if<history_state::LoadingMore>(&state)) meta = &more->meta;
    // States without a list have no next page. Otherwise page 2 of 3 gives true, 3 of 3 gives
    // false, and page 1 of 0 gives true.
    if (!meta) return false;
    return meta->totalPages < 1 || meta->page < meta->totalPages;
}

TransactionHistoryCubit::TransactionHistoryCubit(std::shared_ptr<InventoryRepository> repository)
    : Cubit(history_state::Initial{}), repository_(std::move(repository)) {}

QCoro::Task<void> TransactionHistoryCubit::load(TransactionListQuery query) {
    auto self = keepAlive();
    // Taken before the request goes out, so that the answer can later be told from that of a newer
    // load.
    const auto step = pages_.first();
    query = historyPageOf(std::move(query), 1);
    emit(history_state::Loading{});
    auto paging = awaitPage(step, pageRequest(query));
    auto answer = co_await std::move(paging);
    if (!self || isClosed() || !answer.current) co_return;
    // No value means the request failed, and Failure then replaces the list. The query stored in
    // Loaded already has page 1 and the fixed limit; loadMore builds on it.
    if (!answer.value) emit(history_state::Failure{errorMessage(answer.failure), answer.failure});
    else emit(history_state::Loaded{std::move(answer.value->items), answer.value->meta, std::move(query)});
}

QCoro::Task<void> TransactionHistoryCubit::applyFilter(TransactionListQuery query) {
    auto loading = load(std::move(query));
    co_await std::move(loading);
}

QCoro::Task<void> TransactionHistoryCubit::refreshWithCurrentFilter() {
    std::optional<TransactionListQuery> shown;
    // The query is copied out because load emits Loading, which replaces the state it is read
    // from. After further pages it may name page 3; load sets it back to 1.
    if (const auto *loaded = std::get_if<history_state::Loaded>(&state())) shown = loaded->query;
    else if (const auto *more = std::get_if<history_state::LoadingMore>(&state())) shown = more->query;
    if (!shown) co_return;
    auto loading = load(std::move(*shown));
    co_await std::move(loading);
}

QCoro::Task<void> TransactionHistoryCubit::loadMore() {
    auto self = keepAlive();
    const auto *loaded = std::get_if<history_state::Loaded>(&state());
    // Not while a page is on its way (the state is then LoadingMore), nor after the last one.
    const auto step = pages_.more(loaded && hasMore(state()));
    if (!step) co_return;
    // Copied before the emit below, since `loaded` points into the state that emit replaces. The
    // copy is also what a failed page puts back.
    const history_state::Loaded shown = *loaded;
    // Counts from the page the answer reported: after page 2 this asks for page 3 with the same
    // filters.
    const TransactionListQuery next = historyPageOf(shown.query, shown.meta.page + 1);
    emit(history_state::LoadingMore{shown.items, shown.meta, shown.query});
    auto paging = awaitPage(*step, pageRequest(next));
    auto answer = co_await std::move(paging);
    // A full load started meanwhile replaces this list; its further page is then dropped.
    if (!self || isClosed() || !answer.current) co_return;
    if (!answer.value) {
        // Silent on screen: the list comes back as it was and the next scroll tries again.
        qWarning().noquote() << "[TransactionHistoryCubit] next page failed:" << errorMessage(answer.failure);
        emit(shown);
        co_return;
    }
    // The meta and query now describe the page just added, so the next call goes on from it: 20
    // items and 20 more give 40, with page 2 as the last one loaded.
    emit(history_state::Loaded{shown.items + answer.value->items, answer.value->meta, next});
}

// The request holds its own share of the repository and its own copy of the query, and no `this`,
// so it does not depend on the cubit still being there when it runs.
std::function<QCoro::Task<TransactionPage>()> TransactionHistoryCubit::pageRequest(TransactionListQuery query) const {
    return [repository = repository_, query] { return repository->listTransactions(query); };
}

} // namespace inventory

#include "moc_transaction_history_cubit.cpp"
