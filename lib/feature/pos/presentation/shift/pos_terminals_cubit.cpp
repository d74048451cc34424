/*
 * Holds the paged terminals list as published states and creates new terminals. Every load,
 * including the one after a successful create, runs through load, which reads the query and filter
 * from the current state, so a change to them is emitted before it is called. pages_ hands out the
 * step for a load, and an answer whose step is no longer current is dropped without touching the
 * state.
 */
#include "feature/pos/presentation/shift/pos_terminals_cubit.h"

#include "core/errors/error_message.h"
#include "core/state/await_page.h"
#include "feature/pos/domain/pos_repository.h"

#include <exception>
#include <stdexcept>

namespace pos {

namespace {

// Blank text counts as absent: "  " gives none, " T1 " gives "T1".
std::optional<QString> terminalTextOrNone(const std::optional<QString> &text) {
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    return text->trimmed();
}

} // namespace

PosTerminalsCubit::PosTerminalsCubit(std::shared_ptr<PosRepository> repository)
    : Cubit<PosTerminalsState>(PosTerminalsState{}), repository_(std::move(repository)) {}

QCoro::Task<> PosTerminalsCubit::refresh() {
    auto loading = load(pages_.first(), false);
    co_await std::move(loading);
}

QCoro::Task<> PosTerminalsCubit::loadMore() {
    auto self = keepAlive();
    auto step = pages_.more(!state().loadingMore && state().hasMore);
    if (!step) co_return;
    auto loading = load(std::move(*step), true);
    co_await std::move(loading);
}

void PosTerminalsCubit::setQuery(QString query) {
    // Kept as typed; load trims it when it builds the request.
    emit(with(state(), [&](auto &s) { s.query = std::move(query); }));
}

QCoro::Task<> PosTerminalsCubit::setStatusFilter(std::optional<PosTerminalStatus> status) {
    emit(with(state(), [&](auto &s) { s.statusFilter = status; }));
    auto loading = load(pages_.first(), false);
    co_await std::move(loading);
}

QCoro::Task<> PosTerminalsCubit::load(PageLoads::Step step, bool append) {
    auto self = keepAlive();
    // The stored page advances only with an answer: after page 2 an append asks for 3, and if that
    // fails the next append asks for 3 again.
    const int page = append ? state().page + 1 : 1;
    const auto status = state().statusFilter;
    const QString query = state().query.trimmed();
    emit(with(state(), [&](auto &s) {
        s.error.reset();
        if (append) s.loadingMore = true;
        else s.loading = true;
    }));
    auto paging = awaitPage(std::move(step), [repository = repository_, page, status, query] {
        if (!repository) throw std::logic_error("no POS repository");
        return repository->listTerminals(kLimit, page, status,
                                         query.isEmpty() ? std::nullopt : std::optional<QString>(query));
    });
    auto answer = co_await std::move(paging);
    // A replaced load leaves both flags as they are; the newer one clears loading and loadingMore
    // alike when it ends, whichever of them it set itself.
    if (isClosed() || !answer.current) co_return;
    if (!answer.value) {
        emit(with(state(), [&](auto &s) {
            s.error = errorMessage(answer.failure);
            s.loading = false;
            s.loadingMore = false;
        }));
        co_return;
    }
    emit(with(state(), [&](auto &s) {
        s.page = page;
        s.hasMore = answer.value->hasMore();
        if (append) s.terminals.append(answer.value->items);
        else s.terminals = std::move(answer.value->items);
        s.loading = false;
        s.loadingMore = false;
    }));
}

QCoro::Task<std::optional<QString>> PosTerminalsCubit::createTerminal(QString name, std::optional<QString> code,
                                                                     std::optional<QString> warehouseId,
                                                                     PosTerminalStatus status) {
    auto self = keepAlive();
    emit(with(state(), [](auto &s) {
        s.creating = true;
        s.createError.reset();
    }));
    // Kept past the handler, so the closed check comes before either outcome is published.
    std::exception_ptr failure;
    try {
        if (!repository_) throw std::logic_error("no POS repository");
        auto creating = repository_->createTerminal(terminalTextOrNone(code), name.trimmed(), status, terminalTextOrNone(warehouseId));
        co_await std::move(creating);
    } catch (...) {
        failure = std::current_exception();
    }
    if (isClosed()) co_return std::nullopt;
    if (failure) {
        const QString text = errorMessage(failure);
        emit(with(state(), [&](auto &s) {
            s.createError = text;
            s.creating = false;
        }));
        co_return text;
    }
    // The create counts as done before the reload: a reload that fails shows in error, while the
    // caller still gets none.
    emit(with(state(), [](auto &s) { s.creating = false; }));
    // The new terminal comes with the reload, in the server's order.
    auto reloading = load(pages_.first(), false);
    co_await std::move(reloading);
    co_return std::nullopt;
}

} // namespace pos
