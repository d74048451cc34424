#pragma once

// The brand repository and list holder against the stand-in, signed in as the platform
// administrator (who holds brand.manage) or as the store owner of PP01 (who only reads).

#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/brand/data/brand_repository_impl.h"
#include "feature/brand/presentation/brand_bloc.h"
#include "routes/multipart_body.h"
#include "routes/request.h"
#include "server_options.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <vector>

namespace brand_testing {

using namespace brand;
using testing_support::waitUntil;
using QueryPairs = QList<QPair<QString, QString>>;

struct BrandStandinTest : ::testing::Test {
    // Declared first and so destroyed last, after the client and repository that talk to it.
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<BrandRepositoryImpl> repository;

    void SetUp() override {
        // The client takes the server's address and token from this config, so it is built here
        // and not as a member initializer.
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        repository = std::make_shared<BrandRepositoryImpl>(api);
        signIn(testing_support::demo::admin(), std::nullopt);
    }
    void TearDown() override { standin.releaseHeldAnswers(); }

    // May be called again to change accounts: the client shares this session. The login's own
    // request is cleared with all earlier ones.
    void signIn(const testing_support::demo::Account &account, std::optional<QString> store) {
        auth::AuthRepositoryImpl authRepo(api);
        testing_support::await(session->setAuth(testing_support::await(authRepo.login({account.identifier, account.password, store}))));
        standin.clearRequests();
    }

    // Calls of "/brands" and "/brands/<id>" with `method`, in arrival order.
    QList<standin::RecordedRequest> brandCalls(const QString &method = QStringLiteral("GET")) const {
        QList<standin::RecordedRequest> found;
        for (const auto &r : standin.requests())
            if (r.method == method && (r.path.endsWith(QLatin1String("/brands")) || r.path.contains(QLatin1String("/brands/"))))
                found << r;
        return found;
    }
    // Pairs keep the order in which they were sent, so comparing lists also checks the order of
    // the keys.
    static QueryPairs queryOf(const standin::RecordedRequest &r) { return r.query.queryItems(QUrl::FullyDecoded); }
    // Keeps the keys in the order sent. A body that is not JSON throws.
    static nlohmann::ordered_json jsonOf(const standin::RecordedRequest &r) {
        return nlohmann::ordered_json::parse(r.body.toStdString());
    }
    // Headers are copied along with the body because the boundary between the parts is given in
    // the content type.
    static QList<standin::FormPart> partsOf(const standin::RecordedRequest &recorded) {
        standin::Request request;
        request.headers = recorded.headers;
        request.body = recorded.body;
        return standin::multipartParts(request);
    }
    static QStringList namesOf(const QList<Brand> &brands) {
        QStringList names;
        for (const auto &b : brands) names << b.name;
        return names;
    }
};

// A list holder over the real repository with every state it announces kept in order.
struct BrandBlocTest : BrandStandinTest {
    std::shared_ptr<BrandBloc> bloc;
    QObject listener;
    std::vector<BrandState> seen;

    void SetUp() override {
        BrandStandinTest::SetUp();
        bloc = std::make_shared<BrandBloc>(repository);
        // Attached after construction, so `seen` holds changes only and not the state the bloc
        // starts with.
        bloc->listen(&listener, [this](const BrandState &, const BrandState &now) { seen.push_back(now); });
    }
    void TearDown() override {
        bloc->close();
        BrandStandinTest::TearDown();
    }

    // Covers the list, a further page and a form. Any status but loading passes, even one from
    // before the first load, so call it once an event has been added.
    bool settled() const {
        return waitUntil([this] {
            const auto &s = bloc->state();
            return s.status != BrandStatus::loading && !s.isFetchingMore && s.formStatus != BrandStatus::loading;
        });
    }
    static FetchBrands page(int number) {
        BrandListQuery query;
        query.page = number;
        return FetchBrands{query};
    }
    // Leaves a loaded list with no states or requests on record. A failed ASSERT here returns from
    // this helper only; the calling test goes on.
    void loadFirstPage() {
        bloc->add(FetchBrands{});
        ASSERT_TRUE(settled());
        ASSERT_EQ(bloc->state().status, BrandStatus::success);
        seen.clear();
        standin.clearRequests();
    }
};

// The seed's verified brands, newest first: the default query's order.
inline constexpr int kVerifiedSeedBrands = 28;

} // namespace brand_testing
