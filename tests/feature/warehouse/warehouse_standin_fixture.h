#pragma once

// The warehouse repository and state holders against the stand-in, signed in as PP01's store
// owner, who holds ("warehouse", "manage").

#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/warehouse/data/repositories/warehouse_repository_impl.h"
#include "seed/pos_seed.h"
#include "server_options.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace warehouse_testing {

using namespace warehouse;
using testing_support::await;
using testing_support::waitUntil;
using QueryPairs = QList<QPair<QString, QString>>;

// PP01's warehouse `number` (1 and 2 hold stock; 3 has the large zone tree, 4 a cold room).
inline QString pp01Warehouse(int number) { return standin::seed::posSeedId(1, standin::seed::kPosWarehouseKind, number); }
// Written out by hand, not counted from the seed, so a change to the seeded warehouses means
// changing these too. 25 against 24 leaves one warehouse that is not active.
inline constexpr int kPp01Warehouses = 25;
inline constexpr int kPp01ActiveWarehouses = 24;
inline constexpr int kLargeTreeNodes = 392;

struct WarehouseStandinTest : ::testing::Test {
    // Declared first, so it is destroyed last, after the fixture has let go of the client and
    // repository that talk to it.
    testing_support::StandinServer standin;
    // Shared with the ApiClient, so the login that the set-up stores here is the one the client
    // works with.
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<WarehouseRepositoryImpl> repository;

    void SetUp() override {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        repository = std::make_shared<WarehouseRepositoryImpl>(api);
        auth::AuthRepositoryImpl authRepo(api);
        const auto owner = testing_support::demo::seller();
        // The inner await fetches the login from the server, the outer one stores it in the
        // session.
        await(session->setAuth(await(authRepo.login({owner.identifier, owner.password, testing_support::demo::storePhnomPenhId()}))));
        standin.clearRequests();
    }
    void TearDown() override { standin.releaseHeldAnswers(); }

    // Calls below "warehouses" with `method`, in arrival order.
    QList<standin::RecordedRequest> warehouseCalls(const QString &method) const {
        QList<standin::RecordedRequest> found;
        // A substring match on the path, so calls deeper than the list count too; the method must
        // match exactly, case included.
        for (const auto &r : standin.requests())
            if (r.method == method && r.path.contains(QLatin1String("warehouses"))) found << r;
        return found;
    }
    static QueryPairs queryOf(const standin::RecordedRequest &r) { return r.query.queryItems(QUrl::FullyDecoded); }
    // Keeps the keys in the order they were sent. An empty body makes the parser throw, so use it
    // on requests that carry JSON.
    static nlohmann::ordered_json bodyOf(const standin::RecordedRequest &r) { return nlohmann::ordered_json::parse(r.body.toStdString()); }
    static QStringList idsOf(const QList<Warehouse> &warehouses) {
        QStringList ids;
        for (const auto &w : warehouses) ids << w.id;
        return ids;
    }
};

} // namespace warehouse_testing

#include "backend.h"
#include "marketplace_server.h"
#include "store/document_store.h"

namespace warehouse_testing {

// A state holder over the real repository with every state it announces kept in order.
template <class Holder>
struct WarehouseHolderTest : WarehouseStandinTest {
    std::shared_ptr<Holder> holder;
    QObject listener;
    std::vector<typename Holder::State> seen;

    void SetUp() override {
        WarehouseStandinTest::SetUp();
        holder = std::make_shared<Holder>(repository);
        // Listening starts after construction, so a state announced by the constructor itself is
        // not in `seen`.
        holder->listen(&listener, [this](const auto &, const auto &now) { seen.push_back(now); });
    }
    void TearDown() override {
        // The holder is closed before the base lets held answers go, so a late answer finds it
        // already closed.
        holder->close();
        WarehouseStandinTest::TearDown();
    }
    standin::DocumentStore &documents() { return standin.server().backend().documents(); }
    // A stored warehouse changed behind the client's back.
    void storeWarehouse(int number, const nlohmann::ordered_json &fields) {
        // A failed assertion here leaves this helper but not the calling test, which carries on
        // with the failure noted.
        ASSERT_TRUE(documents().update(QStringLiteral("warehouses"), pp01Warehouse(number), fields));
    }
};

} // namespace warehouse_testing
