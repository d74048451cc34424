#include "app_config_fixture.h"

#include "core/errors/app_exception.h"
#include "server/standin_http.h"
#include "feature/app_update/data/app_update_service.h"
#include "routes/reply.h"
#include "routes/router.h"
#include "core/platform/package_info.h"
#include "core/services/box_store.h"

#include <QTemporaryDir>

using namespace app_config;
using app_config_testing::AppConfigStandin;
using testing_support::await;
namespace demo = testing_support::demo;

namespace app_config_repository_test {

// Builds a fresh, acceptable document on every call, so a test can alter its copy without touching
// another's. force_update is false and the minimum is 2.0.0, which lets the update test show that
// the minimum alone forces an update.
Json sellerDocument() {
    return Json{{"platform", "mobile"},
                {"country", "KH"},
                {"app_type", "seller"},
                {"primary_color", "#FFB300"},
                {"appbar_color", "#FFB300"},
                {"appbar_text_color", "#FFFFFF"},
                {"theme_mode", "dark"},
                {"location_default", "Siem Reap"},
                {"version_config", {{"force_update", false}, {"latest_version", "2.1.0"}, {"min_supported_version", "2.0.0"}}}};
}

// Fixes the installed version at 1.0.0, the same number as the server's default version block.
// Nothing is due until a document with higher versions is saved.
class InstalledVersion final : public PackageInfo {
public:
    QString appName() const override { return QStringLiteral("orvane_inventory"); }
    QString version() const override { return QStringLiteral("1.0.0"); }
    QString buildNumber() const override { return {}; }
};

using AppConfigRepositoryStandin = AppConfigStandin;

TEST_F(AppConfigRepositoryStandin, WritesWithTheUserTokenAndReadsTheWholeDocumentWithTheAppToken) {
    signInAdmin();
    // Nothing stored: only the default version block.
    const Json fresh = *await(repository->getConfig(QStringLiteral("customer")));
    // Comparing the whole object also rules out additional keys in the fresh answer.
    EXPECT_EQ(fresh, (Json{{"version_config",
                            {{"latest_version", "1.0.0"},
                             {"min_supported_version", "1.0.0"},
                             {"release_notes", "The first release of Orvane Inventory."},
                             {"force_update", false}}}}));

    await(repository->upsertConfig(sellerDocument()));
    EXPECT_EQ(*await(repository->getConfig(QStringLiteral("seller"))), sellerDocument());
    // A later document replaces the whole earlier one: keys it leaves out are gone.
    Json shorter = sellerDocument();
    // One pair in double braces becomes an object, not an array. It drops both version numbers, so
    // the next read shows that the nested block is replaced as well, not merged.
    shorter["version_config"] = {{"force_update", true}};
    await(repository->upsertConfig(shorter));
    EXPECT_EQ(*await(repository->getConfig(QStringLiteral("seller"))), shorter);

    const auto puts = requestsTo(QStringLiteral("PUT"), QStringLiteral("admin/app-config/"));
    // The lines below index the list, so the test stops here unless exactly two writes were
    // recorded.
    ASSERT_EQ(puts.size(), 2);
    EXPECT_TRUE(puts[0].path.endsWith(QStringLiteral("admin/app-config/")));
    EXPECT_EQ(Json::parse(puts[0].body.toStdString()), sellerDocument());
    EXPECT_EQ(puts[0].headers.value(QStringLiteral("authorization")), QStringLiteral("Bearer ") + session->getAccessToken().value_or(QString()));
    const auto gets = requestsTo(QStringLiteral("GET"), QStringLiteral("app/config"));
    ASSERT_FALSE(gets.isEmpty());
    // An administrator is signed in at this point, yet the read still carries the app token.
    EXPECT_EQ(gets.last().headers.value(QStringLiteral("authorization")), QStringLiteral("Bearer ") + standin.appToken());
    // The caller passes only the app type; platform and country are added on the way. The
    // comparison is on text, so the order of the parameters counts too.
    EXPECT_EQ(gets.last().query.query(), QStringLiteral("platform=mobile&country=KH&app_type=seller"));
}

TEST_F(AppConfigRepositoryStandin, AnswersWithoutDataAreEmptyAndOtherShapesFail) {
    auto &router = standin.server().router();
    // Each prefix gets a route of its own, so one server can give several answers to the same
    // request. The handler captures data by value because it runs after this call has returned.
    const auto mount = [&router](const char *prefix, Json data) {
        router.add(QStringLiteral("GET"), QString::fromLatin1(prefix) + QStringLiteral("/app/config"),
                   standin::Access::of(standin::Caller::appOrSession),
                   [data](const standin::Request &) { return standin::envelope(data); });
    };
    mount("none", Json());
    mount("list", Json::array({1, 2}));
    mount("text", "seller");
    const auto read = [this](const char *prefix) {
        // The slash after the prefix matters when a relative path is resolved against the base:
        // one ending in "none/" keeps that segment, while one ending in "none" would lose it.
        AppConfigRepositoryImpl repo(clientAt(standin.baseUrl().resolved(QUrl(QString::fromLatin1(prefix) + u'/'))));
        return await(repo.getConfig(QStringLiteral("seller")));
    };
    // Null data reads as an empty object, so an absent configuration is not an error, whereas a
    // list or a text throws.
    EXPECT_EQ(*read("none"), Json::object());
    for (const char *prefix : {"list", "text"}) EXPECT_THROW(read(prefix), UnknownException) << prefix;
}

TEST_F(AppConfigRepositoryStandin, OnlyPlatformAdministratorsWriteAndRefusedValuesGet422) {
    StandinHttp http(standin.baseUrl());
    const QString sellerToken = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;
    // These two go through the plain client to choose the token themselves. A signed-in seller is
    // known but not allowed, hence 403; the app token stands for no user, hence 401.
    EXPECT_EQ(http.send("PUT", QStringLiteral("admin/app-config/"), sellerDocument(), sellerToken).status, 403);
    EXPECT_EQ(http.send("PUT", QStringLiteral("admin/app-config/"), sellerDocument(), standin.appToken()).status, 401);

    signInAdmin();
    // Every case starts from a new acceptable document and changes only what its name says, so a
    // refusal can be traced to that change.
    struct Case {
        const char *name;
        std::function<void(Json &)> change;
    };
    const Case cases[] = {
        {"colour name", [](Json &d) { d["primary_color"] = "orange"; }},
        {"short colour", [](Json &d) { d["appbar_gradient_start"] = "#FFF"; }},
        {"sign-in code service on the seller app", [](Json &d) { d["otp_provider"] = "firebase"; }},
        {"unknown app type", [](Json &d) { d["app_type"] = "driver"; }},
        {"version with a suffix", [](Json &d) { d["version_config"]["latest_version"] = "1.2.0-beta"; }},
        {"force flag as text", [](Json &d) { d["version_config"]["force_update"] = "yes"; }},
        {"version block missing", [](Json &d) { d.erase("version_config"); }},
        {"blank location", [](Json &d) { d["location_default"] = "  "; }},
        {"unknown key", [](Json &d) { d["admin_note"] = "x"; }},
        {"other country", [](Json &d) { d["country"] = "TH"; }},
        {"minimum above the latest", [](Json &d) {
             d["version_config"]["latest_version"] = "1.2.0";
             d["version_config"]["min_supported_version"] = "2.0.0";
         }},
        {"minimum 1.10 above the latest 1.9", [](Json &d) {
             // Read as decimals or as text, 1.10 sorts below 1.9 and the pair would look valid.
             // Compared part by part, 10 is above 9, so the minimum exceeds the latest.
             d["version_config"]["latest_version"] = "1.9";
             d["version_config"]["min_supported_version"] = "1.10";
         }},
    };
    for (const auto &c : cases) {
        Json document = sellerDocument();
        c.change(document);
        // A refusal has to arrive as ValidationException. A save that succeeds, or another kind of
        // AppException, is recorded under the case's name and the loop carries on.
        try {
            await(repository->upsertConfig(document));
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const ValidationException &) {
        } catch (const AppException &e) {
            ADD_FAILURE() << c.name << ": " << e.kindName().toStdString();
        }
    }
    // Versions compare as versions: 1.10 is above 1.9, and a minimum equal to the latest passes.
    Json tenAbove = sellerDocument();
    tenAbove["app_type"] = "customer";  // the seller app's configuration stays unwritten
    tenAbove["version_config"]["latest_version"] = "1.10";
    tenAbove["version_config"]["min_supported_version"] = "1.9.0";
    EXPECT_NO_THROW(await(repository->upsertConfig(tenAbove)));
    // 1.10.0 against a latest of 1.10 must count as equal, so a missing last part is treated as
    // zero.
    tenAbove["version_config"]["min_supported_version"] = "1.10.0";
    EXPECT_NO_THROW(await(repository->upsertConfig(tenAbove)));
    Json customer = sellerDocument();
    customer["app_type"] = "customer";
    // A sign-in code service is accepted on a customer document, while the seller document above
    // is refused with one.
    customer["otp_provider"] = "mekongsms";
    EXPECT_NO_THROW(await(repository->upsertConfig(customer)));
    // The default block comes back only if no refused seller document was stored, which is why the
    // accepted ones above were saved as customer.
    EXPECT_EQ(*await(repository->getConfig(QStringLiteral("seller"))),
              (Json{{"version_config",
                     {{"latest_version", "1.0.0"},
                      {"min_supported_version", "1.0.0"},
                      {"release_notes", "The first release of Orvane Inventory."},
                      {"force_update", false}}}}));
}

TEST_F(AppConfigRepositoryStandin, ASavedSellerDocumentAboveTheInstalledVersionForcesTheShellsUpdate) {
    signInAdmin();
    // Declared before the store and the service, so the directory is destroyed after them.
    QTemporaryDir dir;
    auto boxes = BoxStore::initialise(dir.path());
    app_update::AppUpdateService check(repository, boxes->openTextBox(QStringLiteral("app_update_prefs")),
                                       std::make_shared<InstalledVersion>());
    // With nothing saved, the default latest and minimum of 1.0.0 equal the installed version. The
    // same service is asked again after the save, so this first answer must not stick.
    EXPECT_EQ(await(check.checkForSellerUpdate()).decision, app_update::UpdateDecision::none);
    await(repository->upsertConfig(sellerDocument()));
    const auto result = await(check.checkForSellerUpdate());
    // Installed 1.0.0 is below the minimum of 2.0.0, which forces the update although force_update
    // is false.
    EXPECT_EQ(result.decision, app_update::UpdateDecision::force);
    EXPECT_EQ(result.latestVersion, QStringLiteral("2.1.0"));
}

} // namespace app_config_repository_test
