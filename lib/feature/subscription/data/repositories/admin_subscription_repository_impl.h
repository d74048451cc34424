#pragma once

#include "feature/subscription/domain/repositories/admin_subscription_repository.h"

#include <memory>

class ApiClient;
class RequestKeys;

namespace subscription {

// Confirming an invoice, a broadcast, a tier set by hand and an extension go under request keys:
// a retry after a lost answer books, extends or pushes once. The rest are refused as repeats by
// the server (a tier key exists, a status has moved) or change nothing when repeated. A quote's answer
// must be the change asked about.
class AdminSubscriptionRepositoryImpl final : public AdminSubscriptionRepository {
public:
    explicit AdminSubscriptionRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<QList<AdminPlanConfig>> listPlans() override;
    QCoro::Task<> createPlan(JsonValue body) override;
    QCoro::Task<> updatePlan(QString id, JsonValue body) override;
    QCoro::Task<> deletePlan(QString id) override;
    QCoro::Task<QList<AdminPendingInvoice>> listPendingInvoices() override;
    QCoro::Task<InvoiceBooking> quoteInvoice(QString id) override;
    QCoro::Task<> confirmInvoice(QString id, std::optional<InvoiceBooking> quoted = std::nullopt) override;
    QCoro::Task<> rejectInvoice(QString id, QString reason) override;
    QCoro::Task<AdminSubscriptionPage> listSubscriptions(int page, std::optional<QString> status,
                                                         std::optional<QString> tier, QString search) override;
    QCoro::Task<SubscriptionStats> getStats() override;
    QCoro::Task<int> broadcast(QString tier, QString title, QString message) override;
    QCoro::Task<AdminSubscriptionDetail> getDetail(QString storeId) override;
    QCoro::Task<TierChange> quoteTier(QString storeId, QString tier, QString interval) override;
    QCoro::Task<AdminSubscriptionDetail> setTier(QString storeId, QString tier, QString interval, std::optional<QString> note,
                                                 std::optional<TierChange> quoted = std::nullopt) override;
    QCoro::Task<AdminSubscriptionDetail> extend(QString storeId, int days, std::optional<QString> note) override;
    QCoro::Task<AdminSubscriptionDetail> suspend(QString storeId, QString reason) override;
    QCoro::Task<AdminSubscriptionDetail> resume(QString storeId) override;
    QCoro::Task<AdminSubscriptionDetail> cancelAutoRenew(QString storeId) override;

private:
    // The store's detail after a keyed write of `method` ("POST" or "PUT") to `path`.
    QCoro::Task<AdminSubscriptionDetail> keyedDetail(QString method, QString path, JsonValue body);

    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<RequestKeys> keys_;
};

} // namespace subscription
