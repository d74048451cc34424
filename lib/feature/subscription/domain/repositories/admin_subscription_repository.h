#pragma once

#include "feature/subscription/domain/entities/admin_subscription_detail.h"
#include "feature/subscription/domain/entities/admin_subscription_entities.h"
#include "feature/subscription/domain/invoice_booking.h"
#include "feature/subscription/domain/tier_change.h"

#include <qcoro/qcorotask.h>

#include <optional>

class JsonValue;

namespace subscription {

// The platform administrators' store-plan API under "super-admin/store-plans/". Nothing is
// caught or cached here.
class AdminSubscriptionRepository {
public:
    static constexpr int subscriptionPageSize = 20;

    virtual ~AdminSubscriptionRepository() = default;

    virtual QCoro::Task<QList<AdminPlanConfig>> listPlans() = 0;
    virtual QCoro::Task<> createPlan(JsonValue body) = 0;
    virtual QCoro::Task<> updatePlan(QString id, JsonValue body) = 0;
    virtual QCoro::Task<> deletePlan(QString id) = 0;
    virtual QCoro::Task<QList<AdminPendingInvoice>> listPendingInvoices() = 0;
    // What confirming the invoice books now; unpriced when the server gives no quote.
    virtual QCoro::Task<InvoiceBooking> quoteInvoice(QString id) = 0;
    // With `quoted`, the server books nothing unless it still books what the quote said.
    virtual QCoro::Task<> confirmInvoice(QString id, std::optional<InvoiceBooking> quoted = std::nullopt) = 0;
    virtual QCoro::Task<> rejectInvoice(QString id, QString reason) = 0;
    virtual QCoro::Task<AdminSubscriptionPage> listSubscriptions(int page, std::optional<QString> status,
                                                                 std::optional<QString> tier, QString search) = 0;
    virtual QCoro::Task<SubscriptionStats> getStats() = 0;
    // The number of sellers the announcement reached.
    virtual QCoro::Task<int> broadcast(QString tier, QString title, QString message) = 0;

    // One store's plan. Every change answers the store's whole detail after it.
    virtual QCoro::Task<AdminSubscriptionDetail> getDetail(QString storeId) = 0;
    // What moving the store to `tier` on `interval` books now; unpriced when the server gives no quote.
    virtual QCoro::Task<TierChange> quoteTier(QString storeId, QString tier, QString interval) = 0;
    // With `quoted`, the server books nothing unless it still books the amount and end quoted.
    virtual QCoro::Task<AdminSubscriptionDetail> setTier(QString storeId, QString tier, QString interval, std::optional<QString> note,
                                                         std::optional<TierChange> quoted = std::nullopt) = 0;
    virtual QCoro::Task<AdminSubscriptionDetail> extend(QString storeId, int days, std::optional<QString> note) = 0;
    virtual QCoro::Task<AdminSubscriptionDetail> suspend(QString storeId, QString reason) = 0;
    virtual QCoro::Task<AdminSubscriptionDetail> resume(QString storeId) = 0;
    virtual QCoro::Task<AdminSubscriptionDetail> cancelAutoRenew(QString storeId) = 0;
};

} // namespace subscription
