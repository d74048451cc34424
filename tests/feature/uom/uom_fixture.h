#pragma once

// The units feature against the stand-in: a signed-in store owner of PP01, the real repository
// behind one the tests steer, and the stand-in's seeded units.

#include "core/di/service_locator.h"
#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/services/auth_response.h"
#include "core/services/auth_service.h"
#include "core/state/state_holder.h"
#include "core/utils/app_config.h"
#include "feature/auth/data/auth_json.h"
#include "feature/uom/data/uom_repository_impl.h"
#include "feature/uom/domain/uom_repository.h"
#include "seed/unit_seed.h"
#include "server/standin_http.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace uom_testing {

// Passes every call to the real repository; unit lists can be held and released one by one, and
// the next lists can fail.
class SteeredUomRepository final : public uom::UomRepository {
public:
    explicit SteeredUomRepository(std::shared_ptr<uom::UomRepository> real) : real_(std::move(real)) {}

    bool holdLoads = false;
    int failNextLoads = 0;
    int loadCalls = 0;

    QCoro::Task<QList<uom::Unit>> getUnits() override {
        ++loadCalls;
        // The server is asked first, so a held list is the one of the moment it was asked for.
        auto call = real_->getUnits();
        auto units = co_await std::move(call);
        if (holdLoads) {
            auto gate = std::make_shared<StateHolder>();
            gates_.push_back(gate);
            co_await qCoro(gate.get(), &StateHolder::changed);
        }
        if (failNextLoads > 0) {
            --failNextLoads;
            throw NetworkException();
        }
        co_return units;
    }
    QCoro::Task<std::optional<uom::Unit>> createUnit(JsonValue payload) override {
        auto call = real_->createUnit(payload);
        co_return co_await std::move(call);
    }
    QCoro::Task<std::optional<uom::Unit>> updateUnit(QString id, JsonValue payload) override {
        auto call = real_->updateUnit(id, payload);
        co_return co_await std::move(call);
    }
    QCoro::Task<> deleteUnit(QString id) override {
        auto call = real_->deleteUnit(id);
        co_await std::move(call);
    }

    int heldCount() const { return int(gates_.size()); }
    // Lets the held list `index` (in the order asked) go on.
    void release(int index) {
        auto gate = gates_.at(size_t(index));
        if (gate) Q_EMIT gate->changed();
        gates_.at(size_t(index)).reset();
    }
    void releaseAll() {
        holdLoads = false;
        for (size_t i = 0; i < gates_.size(); ++i)
            if (gates_[i]) release(int(i));
    }

private:
    std::shared_ptr<uom::UomRepository> real_;
    std::vector<std::shared_ptr<StateHolder>> gates_;
};

inline QString unitId(int store, int number) { return standin::seed::unitSeedId(store, number); }

class UomStandinTest : public ::testing::Test {
protected:
    void SetUp() override {
        sl.reset();
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        signInAs(testing_support::demo::seller(), testing_support::demo::storePhnomPenhId());
        real = std::make_shared<uom::UomRepositoryImpl>(api);
        repo = std::make_shared<SteeredUomRepository>(real);
        sl.registerSingleton<uom::UomRepository>(repo);
    }
    void TearDown() override {
        repo->releaseAll();
        sl.reset();
    }

    void signInAs(const testing_support::demo::Account &account, const QString &storeId) {
        const auto signedIn = ::signIn(http, standin.appToken(), account, storeId);
        token = signedIn.accessToken;
        testing_support::await(session->setAuth(auth::authResponseFromJson(
            Json{{"access_token", signedIn.accessToken.toStdString()},
                 {"refresh_token", signedIn.refreshToken.toStdString()},
                 {"user", signedIn.user}})));
    }
    // The next `count` accepted creates and updates answer without the unit.
    void answerWithoutData(int count) {
        ASSERT_EQ(http.send("POST", QStringLiteral("test/units/answer-without-data"), Json{{"count", count}}, {}).status, 200);
    }
    // The bodies of the requests to "units" and "units/<id>" so far, by method.
    QList<Json> bodiesOf(const QString &method) const {
        QList<Json> out;
        for (const auto &request : standin.requests())
            if (request.method == method && request.path.contains(QLatin1String("units")) && !request.path.contains(QLatin1String("test/")))
                out.append(request.body.isEmpty() ? Json() : Json::parse(request.body.toStdString()));
        return out;
    }

    testing_support::StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<uom::UomRepositoryImpl> real;
    std::shared_ptr<SteeredUomRepository> repo;
    QString token;
};

} // namespace uom_testing
