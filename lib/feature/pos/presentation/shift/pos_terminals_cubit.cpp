#include "feature/pos/presentation/shift/pos_terminals_cubit.h"

#include "core/errors/error_message.h"
#include "feature/pos/domain/pos_repository.h"

#include <exception>
#include <stdexcept>

namespace pos {

namespace {

std::optional<QString> terminalTextOrNone(const std::optional<QString> &text) {
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    return text->trimmed();
}

} // namespace

PosTerminalsCubit::PosTerminalsCubit(std::shared_ptr<PosRepository> repository)
    : Cubit<PosTerminalsState>(PosTerminalsState{}), repository_(std::move(repository)) {}

QCoro::Task<> PosTerminalsCubit::refresh() {
    auto loading = load(false);
    co_await std::move(loading);
}

QCoro::Task<> PosTerminalsCubit::loadMore() {
    if (state().loadingMore || !state().hasMore) co_return;
    auto loading = load(true);
    co_await std::move(loading);
}

void PosTerminalsCubit::setQuery(QString query) {
    emit(with(state(), [&](auto &s) { s.query = std::move(query); }));
}

QCoro::Task<> PosTerminalsCubit::setStatusFilter(std::optional<PosTerminalStatus> status) {
    emit(with(state(), [&](auto &s) { s.statusFilter = status; }));
    auto loading = load(false);
    co_await std::move(loading);
}

QCoro::Task<> PosTerminalsCubit::load(bool append) {
    auto self = keepAlive();
    // A further page belongs to the list on screen; a first page makes every older load stale.
    const auto ticket = append ? loads_.current() : loads_.next();
    const int page = append ? state().page + 1 : 1;
    const auto status = state().statusFilter;
    const QString query = state().query.trimmed();
    emit(with(state(), [&](auto &s) {
        s.error.reset();
        if (append) s.loadingMore = true;
        else s.loading = true;
    }));
    PosTerminalPage answer;
    std::exception_ptr failure;
    try {
        if (!repository_) throw std::logic_error("no POS repository");
        auto listing = repository_->listTerminals(kLimit, page, status,
                                                  query.isEmpty() ? std::nullopt : std::optional<QString>(query));
        answer = co_await std::move(listing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (isClosed() || !loads_.isCurrent(ticket)) co_return;
    if (failure) {
        emit(with(state(), [&](auto &s) {
            s.error = errorMessage(failure);
            s.loading = false;
            s.loadingMore = false;
        }));
        co_return;
    }
    emit(with(state(), [&](auto &s) {
        s.page = page;
        s.hasMore = answer.hasMore;
        if (append) s.terminals.append(answer.terminals);
        else s.terminals = answer.terminals;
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
    emit(with(state(), [](auto &s) { s.creating = false; }));
    // The new terminal comes with the reload, in the server's order.
    auto reloading = load(false);
    co_await std::move(reloading);
    co_return std::nullopt;
}

} // namespace pos
