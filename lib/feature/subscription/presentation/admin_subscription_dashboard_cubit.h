#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/subscription/domain/entities/admin_subscription_entities.h"
#include "feature/subscription/domain/invoice_booking.h"

#include <memory>
#include <optional>

namespace subscription {

class AdminSubscriptionRepository;

struct AdminSubscriptionDashboardState {
    bool isLoading = false;
    bool isLoadingMore = false;
    bool isSubmitting = false;
    std::optional<QString> error;
    std::optional<SubscriptionStats> stats;
    QList<AdminSubscriptionRow> rows;
    int page = 1;  // the page asked for last
    int total = 0;
    std::optional<QString> statusFilter;
    std::optional<QString> tierFilter;
    QString search;
    QList<AdminPendingInvoice> pendingInvoices;

    bool hasMore() const { return rows.size() < total; }
    bool operator==(const AdminSubscriptionDashboardState &) const = default;
};

// The plans dashboard's holder. No operation lets a failure escape; each turns it into `error`.
class AdminSubscriptionDashboardCubit final : public Cubit<AdminSubscriptionDashboardState> {
public:
    explicit AdminSubscriptionDashboardCubit(std::shared_ptr<AdminSubscriptionRepository> repository,
                                             AdminSubscriptionDashboardState initial = {});

    // Figures, the first page of the list and the pending invoices side by side.
    QCoro::Task<> load();
    QCoro::Task<> refresh() { return load(); }
    QCoro::Task<> setStatusFilter(std::optional<QString> status);
    QCoro::Task<> setTierFilter(std::optional<QString> tier);
    QCoro::Task<> setSearch(QString text);
    QCoro::Task<> loadMore();

    // What confirming the invoice books now, as the server quotes it; none (the failure in `error`)
    // when it cannot be read.
    QCoro::Task<std::optional<InvoiceBooking>> quoteInvoice(QString id);
    // True once the server took the action; a failed reload afterwards only sets `error`. With
    // `quoted` the server books only what the quote named.
    QCoro::Task<bool> confirmInvoice(QString id, std::optional<InvoiceBooking> quoted = std::nullopt);
    QCoro::Task<bool> rejectInvoice(QString id, QString reason);
    // The number of sellers reached, or none when it failed.
    QCoro::Task<std::optional<int>> broadcast(QString tier, QString title, QString message);

private:
    QCoro::Task<> reloadList();
    // The first page of the list, with the figures and pending invoices too when asked.
    QCoro::Task<> reload(bool withFigures);
    QCoro::Task<bool> invoiceAction(QString id, std::optional<QString> rejectReason, std::optional<InvoiceBooking> quoted);

    std::shared_ptr<AdminSubscriptionRepository> repository_;
    RequestGeneration listGeneration_;
};

} // namespace subscription
