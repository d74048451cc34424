#pragma once

#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/order/data/repositories/order_repository_impl.h"
#include "seed/order_seed.h"
#include "server_options.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace order_testing {

// Both helpers fix the first argument at 1, so the number alone picks the seeded order.
inline QString seededId(int number) { return standin::seed::orderSeedId(1, number); }
inline QString seededNumber(int number) { return standin::seed::orderSeedNumber(1, number); }

// The real repository with a switch that fails the next calls of one operation: the server is
// real, only the failure is made up.
class FlakyOrderRepository final : public order::OrderRepository {
public:
    explicit FlakyOrderRepository(std::shared_ptr<order::OrderRepository> real) : real_(std::move(real)) {}

    // Every further call of `operation` ("getOrders", "getOrderDetail", "markPrinted", ...)
    // fails until heal().
    void breakOperation(QString operation) { broken_ = std::move(operation); }
    // An empty name matches no operation, since each method passes check a non-empty one. The call
    // counts are kept.
    void heal() { broken_.clear(); }
    // Gives 0, QHash's default value, for an operation not called yet and for a misspelt name.
    int calls(const QString &operation) const { return calls_.value(operation); }

    QCoro::Task<Page<order::SaleOrderModel>> getOrders(int pageSize, order::OrderListQuery query) override {
        // The overrides are plain functions that hand on the real task, not coroutines. A made-up
        // failure is therefore thrown by the call itself, before there is a task to await, and no
        // request goes out.
        check(QStringLiteral("getOrders"));
        return real_->getOrders(pageSize, std::move(query));
    }
    QCoro::Task<order::SaleOrderEntity> getOrderDetail(QString orderId) override {
        check(QStringLiteral("getOrderDetail"));
        return real_->getOrderDetail(std::move(orderId));
    }
    QCoro::Task<QList<order::ShippingProvinceCount>> getShippingProvinces() override {
        check(QStringLiteral("getShippingProvinces"));
        return real_->getShippingProvinces();
    }
    QCoro::Task<void> confirmOrder(QString orderId) override {
        check(QStringLiteral("confirmOrder"));
        return real_->confirmOrder(std::move(orderId));
    }
    QCoro::Task<void> updateOrderStatus(QString orderId, order::SaleOrderStatus status,
                                        std::optional<QStringList> images = std::nullopt) override {
        check(QStringLiteral("updateOrderStatus"));
        return real_->updateOrderStatus(std::move(orderId), status, std::move(images));
    }
    QCoro::Task<void> cancelOrder(QString orderId, QString reason) override {
        check(QStringLiteral("cancelOrder"));
        return real_->cancelOrder(std::move(orderId), std::move(reason));
    }
    QCoro::Task<void> markPrinted(QStringList ids) override {
        check(QStringLiteral("markPrinted"));
        return real_->markPrinted(std::move(ids));
    }
    QCoro::Task<QString> uploadShippingImage(order::LocalImageFile file) override {
        check(QStringLiteral("uploadShippingImage"));
        return real_->uploadShippingImage(std::move(file));
    }

private:
    void check(const QString &operation) {
        // Counted before the throw, so failed attempts show up in calls() too.
        ++calls_[operation];
        if (operation == broken_) throw NetworkException();
    }

    std::shared_ptr<order::OrderRepository> real_;
    QString broken_;
    QHash<QString, int> calls_;
};

// The real order repository against the stand-in, signed in as the owner of PP01 (every order
// right) or as the manager of BB01 (view and process only).
struct OrderStandinSession : ::testing::Test {
    // Declared first and so destroyed last, after the clients that talk to it.
    testing_support::StandinServer standin;
    // Kept across signIn calls, while the client and the repositories are rebuilt around it.
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<order::OrderRepositoryImpl> repo;
    std::shared_ptr<FlakyOrderRepository> flaky;

    void SetUp() override { signIn(testing_support::demo::seller(), testing_support::demo::storePhnomPenhId()); }

    void signIn(const testing_support::demo::Account &account, const QString &storeId) {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        repo = std::make_shared<order::OrderRepositoryImpl>(api);
        flaky = std::make_shared<FlakyOrderRepository>(repo);
        auth::AuthRepositoryImpl authRepo(api);
        // The inner await logs in over HTTP; the outer one puts the result into the session that
        // api shares, so later calls go out as this account.
        testing_support::await(session->setAuth(
            testing_support::await(authRepo.login({account.identifier, account.password, storeId}))));
        standin.clearRequests();
    }

    // The requests whose path ends with `suffix`, in order.
    QList<standin::RecordedRequest> requestsTo(const QString &suffix) const {
        // Matches the end of the path alone; the HTTP method is not looked at.
        QList<standin::RecordedRequest> out;
        for (const auto &r : standin.requests())
            if (r.path.endsWith(suffix)) out << r;
        return out;
    }
};

} // namespace order_testing
