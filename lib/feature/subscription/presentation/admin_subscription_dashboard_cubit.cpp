/*
 * Holds the state of the administrators' subscription dashboard: figures, pending invoices and a
 * filtered, paged list of stores. Full loads and filter changes share reload(), which fetches the
 * first page, and loadMore() appends the next one. A confirmed or rejected invoice refreshes all
 * three parts. listGeneration_ ties these paths together: each fetch of a first page takes a new
 * ticket, and list answers that come back under an older one are dropped. Quotes and broadcasts
 * leave the list alone.
 */
#include "feature/subscription/presentation/admin_subscription_dashboard_cubit.h"

#include "core/errors/error_message.h"
#include "core/state/when_all.h"
#include "feature/subscription/domain/repositories/admin_subscription_repository.h"

namespace subscription {

AdminSubscriptionDashboardCubit::AdminSubscriptionDashboardCubit(std::shared_ptr<AdminSubscriptionRepository> repository,
                                                                 AdminSubscriptionDashboardState initial)
    : Cubit(std::move(initial)), repository_(std::move(repository)) {}

QCoro::Task<> AdminSubscriptionDashboardCubit::load() { return reload(true); }

// The filter goes into the state before the reload starts, because reload() reads it from there.
// The old rows stay until the new first page arrives.
QCoro::Task<> AdminSubscriptionDashboardCubit::setStatusFilter(std::optional<QString> status) {
    emit(with(state(), [&status](auto &s) { s.statusFilter = std::move(status); }));
    return reloadList();
}

QCoro::Task<> AdminSubscriptionDashboardCubit::setTierFilter(std::optional<QString> tier) {
    emit(with(state(), [&tier](auto &s) { s.tierFilter = std::move(tier); }));
    return reloadList();
}

// Each call sends its own request without a delay. When calls overlap, only the answer to the
// latest one is applied, whatever order they arrive in.
QCoro::Task<> AdminSubscriptionDashboardCubit::setSearch(QString text) {
    emit(with(state(), [&text](auto &s) { s.search = std::move(text); }));
    return reloadList();
}

QCoro::Task<> AdminSubscriptionDashboardCubit::reloadList() { return reload(false); }

QCoro::Task<> AdminSubscriptionDashboardCubit::reload(bool withFigures) {
    auto self = keepAlive();
    const auto ticket = listGeneration_.next();
    emit(with(state(), [](auto &s) {
        s.isLoading = true;
        // A loadMore() still running has just become stale and will return without clearing its
        // flag, so it is cleared here.
        s.isLoadingMore = false;
        s.error.reset();
    }));
    QString failure;
    try {
        const auto current = state();
        std::optional<SubscriptionStats> figures;
        std::optional<QList<AdminPendingInvoice>> pending;
        AdminSubscriptionPage first;
        if (withFigures) {
            // The three calls are made before the joint wait rather than awaited one by one. Their
            // results are taken over only after that wait, so a failure leaves the figures, rows
            // and invoices as they were.
            auto stats = repository_->getStats();
            auto page = repository_->listSubscriptions(1, current.statusFilter, current.tierFilter, current.search);
            auto invoices = repository_->listPendingInvoices();
            auto all = whenAll(std::move(stats), std::move(page), std::move(invoices));
            auto results = co_await std::move(all);
            figures = std::move(std::get<0>(results));
            first = std::move(std::get<1>(results));
            pending = std::move(std::get<2>(results));
        } else {
            auto page = repository_->listSubscriptions(1, current.statusFilter, current.tierFilter, current.search);
            first = co_await std::move(page);
        }
        // A load that was overtaken leaves the state untouched, including isLoading, which now
        // belongs to the newer load.
        if (isClosed() || !listGeneration_.isCurrent(ticket)) co_return;
        emit(with(state(), [&](auto &s) {
            s.isLoading = false;
            // A filter change fetches neither figures nor invoices; both optionals are then empty
            // and the values already in the state stay.
            if (figures) s.stats = std::move(figures);
            s.rows = std::move(first.rows);
            s.page = 1;
            s.total = first.total;
            if (pending) s.pendingInvoices = std::move(*pending);
        }));
        co_return;
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed() || !listGeneration_.isCurrent(ticket)) co_return;
    emit(with(state(), [&failure](auto &s) {
        s.isLoading = false;
        s.error = failure;
    }));
}

QCoro::Task<> AdminSubscriptionDashboardCubit::loadMore() {
    auto self = keepAlive();
    if (state().isLoadingMore || state().isLoading || !state().hasMore()) co_return;
    // A reload started meanwhile makes this page belong to a list that is gone.
    const auto ticket = listGeneration_.current();
    // The stored page moves on only with a successful answer: if page 2 is the last one loaded and
    // the request for 3 fails, the next call asks for 3 again.
    const int next = state().page + 1;
    emit(with(state(), [](auto &s) { s.isLoadingMore = true; }));
    QString failure;
    try {
        const auto current = state();
        auto call = repository_->listSubscriptions(next, current.statusFilter, current.tierFilter, current.search);
        auto more = co_await std::move(call);
        if (isClosed() || !listGeneration_.isCurrent(ticket)) co_return;
        emit(with(state(), [&more, next](auto &s) {
            s.isLoadingMore = false;
            s.rows.append(more.rows);
            s.page = next;
            s.total = more.total;
        }));
        co_return;
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed() || !listGeneration_.isCurrent(ticket)) co_return;
    emit(with(state(), [&failure](auto &s) {
        s.isLoadingMore = false;
        s.error = failure;
    }));
}

// An empty result means that the request failed or the cubit was closed. A server that gives no
// quote still yields a booking, with `priced` false, so callers must tell the two apart.
QCoro::Task<std::optional<InvoiceBooking>> AdminSubscriptionDashboardCubit::quoteInvoice(QString id) {
    auto self = keepAlive();
    emit(with(state(), [](auto &s) { s.error.reset(); }));
    QString failure;
    try {
        auto call = repository_->quoteInvoice(id);
        auto booking = co_await std::move(call);
        if (isClosed()) co_return std::nullopt;
        co_return booking;
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed()) co_return std::nullopt;
    emit(with(state(), [&failure](auto &s) { s.error = failure; }));
    co_return std::nullopt;
}

QCoro::Task<bool> AdminSubscriptionDashboardCubit::confirmInvoice(QString id, std::optional<InvoiceBooking> quoted) {
    return invoiceAction(std::move(id), std::nullopt, std::move(quoted));
}

QCoro::Task<bool> AdminSubscriptionDashboardCubit::rejectInvoice(QString id, QString reason) {
    return invoiceAction(std::move(id), std::move(reason), std::nullopt);
}

// Whether rejectReason holds a value picks the request: even an empty text rejects, and nullopt
// confirms. Only a confirmation passes the quote on.
QCoro::Task<bool> AdminSubscriptionDashboardCubit::invoiceAction(QString id, std::optional<QString> rejectReason,
                                                                 std::optional<InvoiceBooking> quoted) {
    auto self = keepAlive();
    if (state().isSubmitting) co_return false;
    emit(with(state(), [](auto &s) {
        s.isSubmitting = true;
        s.error.reset();
    }));
    QString failure;
    bool done = false;
    // Stays empty until the server has taken the action, so the failure path knows whether a list
    // reload was begun at all.
    std::optional<RequestGeneration::Ticket> ticket;
    try {
        auto call = rejectReason ? repository_->rejectInvoice(id, *rejectReason) : repository_->confirmInvoice(id, quoted);
        co_await std::move(call);
        done = true;
        // The store's row changed with it: the list's first page comes again with the figures,
        // unless a newer load of the list has started meanwhile.
        ticket = listGeneration_.next();
        const auto current = state();
        auto invoices = repository_->listPendingInvoices();
        auto stats = repository_->getStats();
        auto page = repository_->listSubscriptions(1, current.statusFilter, current.tierFilter, current.search);
        auto all = whenAll(std::move(invoices), std::move(stats), std::move(page));
        auto results = co_await std::move(all);
        // The action itself went through, so the answer is true even though there is no state left
        // to update.
        if (isClosed()) co_return true;
        const bool listIsCurrent = listGeneration_.isCurrent(*ticket);
        emit(with(state(), [&results, listIsCurrent](auto &s) {
            s.isSubmitting = false;
            s.pendingInvoices = std::move(std::get<0>(results));
            s.stats = std::move(std::get<1>(results));
            // Invoices and figures are applied in any case. The rows, the page number and the
            // loading flags belong to the newer load, for example after a filter change during the
            // wait.
            if (!listIsCurrent) return;
            auto &first = std::get<2>(results);
            s.isLoading = false;
            s.isLoadingMore = false;
            s.rows = std::move(first.rows);
            s.page = 1;
            s.total = first.total;
        }));
        co_return true;
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed()) co_return done;
    // The ticket taken above made earlier loads stale, so they no longer clear their flags and
    // this path must. If a newer load has started since, the flags are its own and stay.
    const bool listWaited = ticket && listGeneration_.isCurrent(*ticket);  // a load this one replaced
    emit(with(state(), [&](auto &s) {
        s.isSubmitting = false;
        s.error = failure;
        if (listWaited) s.isLoading = s.isLoadingMore = false;
        // The server took it: the invoice is no longer pending, whatever the reload said.
        if (done) s.pendingInvoices.removeIf([&id](const AdminPendingInvoice &invoice) { return invoice.id == id; });
    }));
    co_return done;
}

// Answers the number of sellers reached, where 0 is a valid result and nullopt means failure. It
// shares isSubmitting with the invoice actions, so one started during a broadcast answers false at
// once.
QCoro::Task<std::optional<int>> AdminSubscriptionDashboardCubit::broadcast(QString tier, QString title, QString message) {
    auto self = keepAlive();
    emit(with(state(), [](auto &s) {
        s.isSubmitting = true;
        s.error.reset();
    }));
    QString failure;
    try {
        auto call = repository_->broadcast(tier, title, message);
        const int sent = co_await std::move(call);
        emit(with(state(), [](auto &s) { s.isSubmitting = false; }));
        co_return sent;
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    emit(with(state(), [&failure](auto &s) {
        s.isSubmitting = false;
        s.error = failure;
    }));
    co_return std::nullopt;
}

} // namespace subscription
