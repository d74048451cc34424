/*
 * Runs banner tests through the real client and repository, so that a test can compare the states
 * the cubit announces with the requests that reached the server. SetUp() signs in and attaches a
 * listener, and from then on states gather in `seen` and requests in the server's log. Both keep
 * growing until forget() or signInAs() empties them, so a test clears them before the step it
 * wants to count. The helpers then pick requests by method and split a form body into its parts.
 */
#pragma once

// The banner holder over the real repository and the stand-in, signed in as the platform
// administrator, with every state it announces kept in order.

#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/banner/data/banner_repository_impl.h"
#include "feature/banner/presentation/banner_cubit.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/recorded_form.h"
#include "support/standin_fixture.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <optional>
#include <vector>

namespace banner_testing {

using namespace banner;

struct BannerCubitTest : ::testing::Test {
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<BannerCubit> cubit;
    QObject listener;
    std::vector<BannerState> seen;
    QTemporaryDir files;

    void SetUp() override { signInAs(testing_support::demo::admin(), std::nullopt); }
    void TearDown() override {
        // Closed before the held answers go out, so an answer left over from a test that stopped
        // halfway meets a closed holder.
        if (cubit) cubit->close();
        standin.releaseHeldAnswers();
    }

    // A new session of `account` and a new holder over it; the request log and states start empty.
    void signInAs(const testing_support::demo::Account &account, std::optional<QString> storeId) {
        // The earlier holder reports to the same `seen`, so it is closed before another takes its
        // place.
        if (cubit) cubit->close();
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        auth::AuthRepositoryImpl authRepo(api);
        // The inner wait yields the login answer and the outer one stores it in `session`, which
        // `api` already shares.
        testing_support::await(
            session->setAuth(testing_support::await(authRepo.login({account.identifier, account.password, storeId}))));
        cubit = std::make_shared<BannerCubit>(std::make_shared<BannerRepositoryImpl>(api));
        cubit->listen(&listener, [this](const BannerState &, const BannerState &now) { seen.push_back(now); });
        standin.clearRequests();
        seen.clear();
    }

    void load(std::optional<BannerListQuery> query = std::nullopt) { testing_support::await(cubit->loadBanners(query)); }
    void forget() {
        standin.clearRequests();
        seen.clear();
    }

    // A JPEG of `size` on disk, named `name`.
    QString jpeg(const QString &name, QSize size, Qt::GlobalColor colour) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = files.filePath(name);
        // EXPECT, because ASSERT can only be used in a function that returns nothing.
        EXPECT_TRUE(image.save(path, "JPEG"));
        return path;
    }

    // Matches any path holding admin/banners, so the list and single banners both count, while the
    // login does not.
    QList<standin::RecordedRequest> calls(const QString &method) const {
        QList<standin::RecordedRequest> found;
        for (const auto &r : standin.requests())
            if (r.method == method && r.path.contains(QLatin1String("admin/banners"))) found << r;
        return found;
    }
    static QList<standin::FormPart> partsOf(const standin::RecordedRequest &recorded) {
        return testing_support::formPartsOf(recorded);
    }
    // The part names in order, blank-separated (readable when a comparison fails).
    static std::string namesOf(const QList<standin::FormPart> &parts) {
        QStringList names;
        for (const auto &p : parts) names << p.name;
        return names.join(QLatin1Char(' ')).toStdString();
    }
    static QString textOf(const QList<standin::FormPart> &parts, const QString &name) {
        for (const auto &p : parts)
            if (p.name == name) return QString::fromUtf8(p.bytes);
        // A part that is missing reads like an empty one here; use namesOf() to tell them apart.
        return {};
    }
    std::optional<BannerModel> bannerTitled(const QString &title) const {
        for (const auto &b : cubit->state().banners)
            if (b.title == title) return b;
        return std::nullopt;
    }
};

} // namespace banner_testing
