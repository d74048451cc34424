/*
 * Joins a session, an ApiClient and a cubit so that a test can act on the cubit and check the
 * outcome from three sides: the states it announced, the requests the server recorded and the
 * documents the server stores. Signing in builds the client and the cubit anew and then wipes the
 * first two records, so a test starts counting from zero. The loading helpers block until the
 * cubit's result is in, which lets checks follow straight after them.
 */
#pragma once

// The platform category holder over the stand-in, signed in as the platform administrator, with
// every state it announces kept in order.

#include "backend.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/category/presentation/platform/super_admin_category_cubit.h"
#include "marketplace_server.h"
#include "routes/reply.h"
#include "routes/router.h"
#include "store/document_store.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/recorded_form.h"
#include "support/recorded_requests.h"
#include "support/standin_fixture.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace platform_category_testing {

using namespace category;

struct PlatformCategoryCubitTest : ::testing::Test {
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<SuperAdminCategoryCubit> cubit;
    QObject listener;
    // Filled by the listener set in signInAs, with the new state only; equal states in a row are
    // not merged.
    std::vector<SuperAdminCategoryState> seen;
    QTemporaryDir files;

    void SetUp() override { signInAs(testing_support::demo::admin()); }
    void TearDown() override {
        // Closed before held answers are let go, so an answer released here finds the cubit
        // already closed.
        if (cubit) cubit->close();
        standin.releaseHeldAnswers();
    }

    // A client on `base` below the API (empty: the API itself) signed in as `account`.
    std::shared_ptr<ApiClient> clientFor(const testing_support::demo::Account &account, const QString &base = {}) {
        auto config = AppConfig::defaults();
        // A relative base is resolved against the server's URL; one with a leading slash would
        // replace the whole path instead of extending it.
        config.apiBaseUrl = base.isEmpty() ? standin.baseUrl() : standin.baseUrl().resolved(QUrl(base));
        config.appToken = standin.appToken();
        auto client = std::make_shared<ApiClient>(session, config);
        return client;
    }

    void signInAs(const testing_support::demo::Account &account, const QString &base = {}) {
        if (cubit) cubit->close();
        api = clientFor(account);
        auth::AuthRepositoryImpl authRepo(api);
        testing_support::await(session->setAuth(testing_support::await(authRepo.login({account.identifier, account.password, std::nullopt}))));
        // Login goes to the API itself, so the client on base is swapped in only after the session
        // holds the login's result.
        if (!base.isEmpty()) api = clientFor(account, base);
        cubit = std::make_shared<SuperAdminCategoryCubit>(api);
        cubit->listen(&listener, [this](const SuperAdminCategoryState &, const SuperAdminCategoryState &now) { seen.push_back(now); });
        // Keeps the login request out of the counts a test makes.
        forget();
    }
    void forget() {
        standin.clearRequests();
        seen.clear();
    }

    void load(std::optional<QString> name = std::nullopt, std::optional<Status> status = std::nullopt) {
        testing_support::await(cubit->load(std::move(name), status));
    }
    bool more() { return testing_support::await(cubit->loadMore()); }

    QList<standin::RecordedRequest> calls(const QString &method) const {
        QList<standin::RecordedRequest> found;
        // The path test is a substring match, so requests for a single category below this path
        // count too, in the order recorded.
        for (const auto &r : standin.requests())
            if (r.method == method && r.path.contains(QLatin1String("super-admin/categories"))) found << r;
        return found;
    }
    static QStringList partNames(const standin::RecordedRequest &recorded) {
        QStringList names;
        for (const auto &p : testing_support::formPartsOf(recorded)) names << p.name;
        return names;
    }
    // Gives the first part of that name; when a field is repeated, partNames shows how often.
    static std::optional<standin::FormPart> part(const standin::RecordedRequest &recorded, const QString &name) {
        for (const auto &p : testing_support::formPartsOf(recorded))
            if (p.name == name) return p;
        return std::nullopt;
    }

    standin::DocumentStore &documents() { return standin.server().backend().documents(); }
    std::vector<standin::Json> platformDocs() { return documents().all(QStringLiteral("platform_categories")); }
    std::optional<standin::Json> platformDoc(const QString &id) { return documents().get(QStringLiteral("platform_categories"), id); }
    // Reads the cubit's state, whereas platformDoc reads the server's store; a change may have to
    // be checked in both.
    std::optional<CategoryModel> loaded(const QString &name) const {
        for (const auto &c : cubit->state().categories)
            if (c.name == name) return c;
        return std::nullopt;
    }

    QString jpeg(const QString &name, QSize size, Qt::GlobalColor colour) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = files.filePath(name);
        // The format is named outright, so the file is a JPEG whatever suffix the name has. A
        // failed write fails the test but still returns the path.
        EXPECT_TRUE(image.save(path, "JPEG"));
        return path;
    }
};

} // namespace platform_category_testing
