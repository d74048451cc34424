/*
 * Gives plan administration tests a signed-in administrator and a repository that can be made to
 * misbehave. PlanAdminStandin signs in, builds the real repository over the client and reads back
 * the requests it caused. A test may wrap that repository in FlakyPlanRepository, which passes
 * calls on and looks at its flags as they run, so a failure can be switched on after a first good
 * load. Changes to plans, invoices and subscriptions are counted on the way through, which shows
 * whether a screen tried to write at all.
 */
#pragma once

// The stand-in with the platform administrator signed in, the real plan repository over it, and a
// repository in front of it whose reloads can be made to fail.

#include "core/errors/app_exception.h"
#include "core/utils/json_value.h"
#include "feature/product/signed_in_standin.h"
#include "feature/subscription/data/repositories/admin_subscription_repository_impl.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace plan_admin_testing {

// Passes every call on; while `failReads` is set, the list and figure reads fail as the network would.
class FlakyPlanRepository final : public subscription::AdminSubscriptionRepository {
public:
    // Shares ownership of the wrapped repository, so it stays alive as long as this one does.
    explicit FlakyPlanRepository(std::shared_ptr<subscription::AdminSubscriptionRepository> real) : real_(std::move(real)) {}
    // Affects plans, pending invoices, figures and the detail; quotes, writes and the subscription
    // list still go through.
    bool failReads = false;
    bool dropPageNumbers = false;  // answers pages without "page", as some servers do
    bool failPlain = false;        // the detail read fails with no AppException
    // Raised before the call is passed on, so a write that the server refuses counts too. Quotes
    // and broadcasts are not counted.
    int writes = 0;

    QCoro::Task<QList<subscription::AdminPlanConfig>> listPlans() override {
        // This is a plain function returning a task, not a coroutine, so the exception leaves the
        // call itself and not the later co_await. Callers need the call inside their try block as
        // well.
        if (failReads) throw NetworkException();
        return real_->listPlans();
    }
    QCoro::Task<> createPlan(JsonValue body) override { ++writes; return real_->createPlan(std::move(body)); }
    QCoro::Task<> updatePlan(QString id, JsonValue body) override { ++writes; return real_->updatePlan(std::move(id), std::move(body)); }
    QCoro::Task<> deletePlan(QString id) override { ++writes; return real_->deletePlan(std::move(id)); }
    QCoro::Task<QList<subscription::AdminPendingInvoice>> listPendingInvoices() override {
        if (failReads) throw NetworkException();
        return real_->listPendingInvoices();
    }
    // A quote changes nothing, so it leaves the write count alone.
    QCoro::Task<subscription::InvoiceBooking> quoteInvoice(QString id) override { return real_->quoteInvoice(std::move(id)); }
    QCoro::Task<> confirmInvoice(QString id, std::optional<subscription::InvoiceBooking> quoted) override {
        ++writes;
        return real_->confirmInvoice(std::move(id), std::move(quoted));
    }
    QCoro::Task<> rejectInvoice(QString id, QString reason) override { ++writes; return real_->rejectInvoice(std::move(id), std::move(reason)); }
    // Written as a coroutine, unlike the other overrides, because it has to alter the answer
    // before handing it on. This object must therefore outlive the pending call.
    QCoro::Task<subscription::AdminSubscriptionPage> listSubscriptions(int page, std::optional<QString> status,
                                                                       std::optional<QString> tier, QString search) override {
        auto call = real_->listSubscriptions(page, std::move(status), std::move(tier), std::move(search));
        auto answer = co_await std::move(call);
        // Read after the answer has arrived, so the flag may still be set while the call is under
        // way. The rows stay as they were; just the page number becomes 0.
        if (dropPageNumbers) answer.page = 0;
        co_return answer;
    }
    QCoro::Task<subscription::SubscriptionStats> getStats() override {
        if (failReads) throw NetworkException();
        return real_->getStats();
    }
    QCoro::Task<int> broadcast(QString tier, QString title, QString message) override {
        return real_->broadcast(std::move(tier), std::move(title), std::move(message));
    }
    QCoro::Task<subscription::AdminSubscriptionDetail> getDetail(QString storeId) override {
        // Checked first, so the network failure wins when both flags are set.
        if (failReads) throw NetworkException();
        // A plain standard exception, to reach the handling that a caller keeps for errors outside
        // the AppException family.
        if (failPlain) throw std::runtime_error("The answer carried no data");
        return real_->getDetail(std::move(storeId));
    }
    QCoro::Task<subscription::TierChange> quoteTier(QString storeId, QString tier, QString interval) override {
        return real_->quoteTier(std::move(storeId), std::move(tier), std::move(interval));
    }
    QCoro::Task<subscription::AdminSubscriptionDetail> setTier(QString storeId, QString tier, QString interval, std::optional<QString> note,
                                                               std::optional<subscription::TierChange> quoted) override {
        ++writes;
        return real_->setTier(std::move(storeId), std::move(tier), std::move(interval), std::move(note), std::move(quoted));
    }
    QCoro::Task<subscription::AdminSubscriptionDetail> extend(QString storeId, int days, std::optional<QString> note) override {
        ++writes;
        return real_->extend(std::move(storeId), days, std::move(note));
    }
    QCoro::Task<subscription::AdminSubscriptionDetail> suspend(QString storeId, QString reason) override {
        ++writes;
        return real_->suspend(std::move(storeId), std::move(reason));
    }
    QCoro::Task<subscription::AdminSubscriptionDetail> resume(QString storeId) override {
        ++writes;
        return real_->resume(std::move(storeId));
    }
    QCoro::Task<subscription::AdminSubscriptionDetail> cancelAutoRenew(QString storeId) override {
        ++writes;
        return real_->cancelAutoRenew(std::move(storeId));
    }

private:
    std::shared_ptr<subscription::AdminSubscriptionRepository> real_;
};

struct PlanAdminStandin : product_testing::SignedInStandin {
    std::shared_ptr<subscription::AdminSubscriptionRepositoryImpl> repository;

    void SetUp() override {
        SignedInStandin::SetUp();
        signInAs(testing_support::demo::admin());
    }

    // Can be called again in mid-test to change the account. Each call puts a new object into
    // repository, so a wrapper made earlier goes on using the previous one.
    void signInAs(const testing_support::demo::Account &account, std::optional<QString> storeId = std::nullopt) {
        auth::AuthRepositoryImpl authRepo(api);
        testing_support::await(session->setAuth(testing_support::await(authRepo.login({account.identifier, account.password, storeId}))));
        repository = std::make_shared<subscription::AdminSubscriptionRepositoryImpl>(api);
        // Forgets the login request, so a test sees just what was sent after signing in.
        standin.clearRequests();
    }

    // The method must match exactly, the path merely has to contain the given part: "plans" would
    // also find "plans/7". Results keep the order of the recording, and no match gives an empty
    // list.
    QList<standin::RecordedRequest> calls(const QString &method, const QString &pathPart) const {
        QList<standin::RecordedRequest> found;
        for (const auto &request : standin.requests())
            if (request.method == method && request.path.contains(pathPart)) found << request;
        return found;
    }
};

} // namespace plan_admin_testing
