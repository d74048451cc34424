/*
 * Tests of whether a seller must, may or need not update, and of the prompt that says so.
 * UpdateFixture joins a scripted configuration, a text box in a temporary directory and a fixed
 * installed version into a real AppUpdateService, and a table of cases compares the decisions it
 * gives. One test puts the real repository over HTTP in place of the scripted one. The prompt
 * tests open UpdatePromptDialog on a window of their own, press its buttons by object name and
 * learn from a shared flag that its coroutine has ended.
 */
#include "core/errors/app_exception.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/platform/package_info.h"
#include "core/services/auth_service.h"
#include "core/services/box_store.h"
#include "feature/app_config/data/app_config_repository_impl.h"
#include "feature/app_update/data/app_update_service.h"
#include "feature/app_update/presentation/update_prompt_dialog.h"
#include "core/widgets/modal_sheet.h"
#include "server/standin_http.h"
#include "support/async.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace app_update;
using testing_support::await;

namespace {

// Reports a fixed version and counts how often it is asked for, so that a test can tell whether
// the service keeps the answer.
class FakePackageInfo final : public PackageInfo {
public:
    explicit FakePackageInfo(QString v) : version_(std::move(v)) {}
    QString appName() const override { return QStringLiteral("orvane_inventory"); }
    QString version() const override {
        ++reads;
        return version_;
    }
    QString buildNumber() const override { return {}; }
    // Mutable because version() is const and still has to count its calls.
    mutable int reads = 0;

private:
    QString version_;
};

// The remote configuration as the server would give it, or a failure.
class ScriptedConfig final : public app_config::AppConfigRepository {
public:
    std::optional<Json> config;
    // The body is a coroutine, so the exception is kept in the task and comes out where the task
    // is awaited, not at the call. An unset `config` is therefore a failed fetch, which is not the
    // same as an empty configuration.
    QCoro::Task<JsonValue> getConfig(QString) override {
        if (!config) throw NetworkException();
        co_return *config;
    }
    // The new value replaces the whole scripted configuration; nothing is merged with what was
    // there.
    QCoro::Task<> upsertConfig(JsonValue value) override {
        config = *value;
        co_return;
    }
};

// The members depend on each other in the order written: the directory must exist before the store
// opens in it, and the box comes from the store. They are released in reverse, so the fixture lets
// go of the box and the store before the directory is removed.
struct UpdateFixture {
    QTemporaryDir dir;
    std::shared_ptr<BoxStore> boxes = BoxStore::initialise(dir.path());
    std::shared_ptr<TextBox> prefs = boxes->openTextBox(QStringLiteral("app_update_prefs"));
    std::shared_ptr<ScriptedConfig> remote = std::make_shared<ScriptedConfig>();

    // Each call makes a new service with its own package info, but all of them share `remote` and
    // `prefs`, so a test can change either one before or after the call.
    std::shared_ptr<AppUpdateService> service(const QString &installed) {
        return std::make_shared<AppUpdateService>(remote, prefs, std::make_shared<FakePackageInfo>(installed));
    }
};

struct DecisionCase {
    const char *name;
    const char *installed;
    const char *versionConfig;  // JSON of "version_config"; null: the fetch fails
    const char *skipped;        // stored skip, or null
    UpdateDecision decision;
};

class UpdateDecisionTable : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(UpdateDecisionTable, Decides) {
    const auto &c = GetParam();
    UpdateFixture f;
    // Without a versionConfig the optional stays empty and getConfig throws, which is how the
    // "unreachableServer" row gets its failure.
    if (c.versionConfig) f.remote->config = Json{{"version_config", Json::parse(c.versionConfig)}};
    // The skip goes straight into the box rather than through skipVersion, so the table tests only
    // how a stored skip is read.
    if (c.skipped) f.prefs->put(QStringLiteral("seller_skipped_version"), QString::fromUtf8(c.skipped));
    const auto result = await(f.service(QString::fromUtf8(c.installed))->checkForSellerUpdate());
    EXPECT_EQ(result.decision, c.decision);
    // Blanks around the installed version are dropped but a suffix is kept: " 1.0.0 " is reported
    // as "1.0.0", while "1.2.3-beta" stays whole although the comparison ignores "-beta".
    EXPECT_EQ(result.installedVersion, QString::fromUtf8(c.installed).trimmed());
    // A latest version is promised only when there is something to prompt for; after a failed
    // fetch there is none to report.
    if (c.decision != UpdateDecision::none) {
        EXPECT_TRUE(result.latestVersion);
    }
}

// The minimum is the strongest rule: 1.9.9 under a minimum of 2.0.0 is forced even when 2.1.0 was
// skipped or the latest is only 1.5.0, while 2.0.0 itself is not under it. A skip silences just
// the version stored, so 1.3.0 hides 1.3.0 but not 1.3.1. A blank or missing latest version, or an
// unknown installed one, gives no prompt whatever the other fields say. The row names become test
// names, so they must be unique and free of blanks and hyphens.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateDecisionTable,
    ::testing::Values(
        DecisionCase{"sameVersionShorter", "1.2.0", R"({"latest_version":"1.2"})", nullptr, UpdateDecision::none},
        DecisionCase{"numericNotTextual", "1.9.5", R"({"latest_version":"1.10.0"})", nullptr, UpdateDecision::optional},
        DecisionCase{"suffixesIgnored", "1.2.3-beta", R"({"latest_version":" 1.2.3+45 "})", nullptr, UpdateDecision::none},
        DecisionCase{"installedTrimmed", " 1.0.0 ", R"({"latest_version":"1.0.1"})", nullptr, UpdateDecision::optional},
        DecisionCase{"belowMinimumForces", "1.9.9", R"({"latest_version":"2.1.0","min_supported_version":"2.0.0"})",
                     "2.1.0", UpdateDecision::force},
        DecisionCase{"belowMinimumWhateverLatest", "1.9.9", R"({"latest_version":"1.5.0","min_supported_version":"2.0.0"})",
                     nullptr, UpdateDecision::force},
        DecisionCase{"atMinimumOptional", "2.0.0", R"({"latest_version":"2.1.0","min_supported_version":"2.0.0"})",
                     nullptr, UpdateDecision::optional},
        DecisionCase{"forceFlagWhenOlder", "1.0.0", R"({"latest_version":"1.1.0","force_update":true})", "1.1.0",
                     UpdateDecision::force},
        // Nothing to update to: the flag forces no prompt on the latest version.
        DecisionCase{"forceFlagAlreadyLatest", "1.3.0", R"({"latest_version":"1.3.0","force_update":true})", nullptr,
                     UpdateDecision::none},
        DecisionCase{"forceFlagEmptyLatest", "1.0.0", R"({"latest_version":"  ","force_update":true,"min_supported_version":"9"})",
                     nullptr, UpdateDecision::none},
        DecisionCase{"forceFlagMissingLatest", "1.0.0", R"({"force_update":true})", nullptr, UpdateDecision::none},
        DecisionCase{"skippedVersion", "1.2.0", R"({"latest_version":"1.3.0"})", "1.3.0", UpdateDecision::none},
        DecisionCase{"skippedOlderVersion", "1.2.0", R"({"latest_version":"1.3.1"})", "1.3.0", UpdateDecision::optional},
        DecisionCase{"unreachableServer", "1.0.0", nullptr, nullptr, UpdateDecision::none},
        DecisionCase{"wrongTypes", "1.0.0", R"({"latest_version":2,"force_update":"yes"})", nullptr, UpdateDecision::none},
        DecisionCase{"unknownInstalledVersion", "", R"({"latest_version":"1.0.0","min_supported_version":"1.0.0"})",
                     nullptr, UpdateDecision::none}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(UpdateVersions, PartsAndComparison) {
    // Each part between dots gives its first run of digits: "rev7" is 7, "3rc1" is 3 without the
    // later 1, and "x", having no digits, is 0.
    EXPECT_EQ(AppUpdateService::parseParts(QStringLiteral("rev7.3rc1.x")), (QList<int>{7, 3, 0}));
    // 99999999999 does not fit an int, and such a part counts as 0 instead of being cut to the
    // largest value.
    EXPECT_EQ(AppUpdateService::parseParts(QStringLiteral("1.99999999999")), (QList<int>{1, 0}));
    EXPECT_LT(AppUpdateService::compareVersions(QStringLiteral("1.9"), QStringLiteral("1.10")), 0);
    EXPECT_EQ(AppUpdateService::compareVersions(QStringLiteral("1.2"), QStringLiteral("1.2.0.0")), 0);
    // The first part that differs decides: 2 is above 1, whatever follows the 1.
    EXPECT_GT(AppUpdateService::compareVersions(QStringLiteral("2"), QStringLiteral("1.99.99")), 0);
}

TEST(UpdateService, SkipStoresNonEmptyVersionsAndInstalledVersionIsReadOnce) {
    UpdateFixture f;
    auto info = std::make_shared<FakePackageInfo>(QStringLiteral("1.0.0"));
    auto service = std::make_shared<AppUpdateService>(f.remote, f.prefs, info);
    // An empty version must leave the key absent, not store an empty text.
    await(service->skipVersion(QString()));
    EXPECT_FALSE(f.prefs->get(QStringLiteral("seller_skipped_version")));
    // One key holds one skipped version, so the second skip replaces the first.
    await(service->skipVersion(QStringLiteral("1.4.0")));
    await(service->skipVersion(QStringLiteral("1.5.0")));
    EXPECT_EQ(f.prefs->get(QStringLiteral("seller_skipped_version")), QStringLiteral("1.5.0"));
    // `remote` has no configuration here, so both fetches fail; the installed version is still
    // read on the first check and kept for the second.
    await(service->checkForSellerUpdate());
    await(service->checkForSellerUpdate());
    EXPECT_EQ(info->reads, 1);
    EXPECT_FALSE(await(service->launchStore()));
}

TEST(UpdateService, ReadsTheStandinConfigurationThatATestSets) {
    // Declared first so that it is destroyed last, after the client and the service that talk to
    // it.
    testing_support::StandinServer standin;
    // Nobody signs in during this test, which is why the request checked at the end carries the
    // application's token and not a user's.
    auto session = std::make_shared<AuthService>(std::make_shared<testing_support::InMemorySecureStore>(),
                                                 std::make_shared<testing_support::InMemoryPreferences>());
    auto config = AppConfig::defaults();
    config.apiBaseUrl = standin.baseUrl();
    config.appToken = standin.appToken();
    auto repo = std::make_shared<app_config::AppConfigRepositoryImpl>(std::make_shared<ApiClient>(session, config));
    // Only the box of this fixture is used; its scripted configuration is never given to the
    // service.
    UpdateFixture f;
    auto service = std::make_shared<AppUpdateService>(repo, f.prefs, std::make_shared<FakePackageInfo>(QStringLiteral("1.0.0")));
    EXPECT_EQ(await(service->checkForSellerUpdate()).decision, UpdateDecision::none);  // the default 1.0.0

    StandinHttp http(standin.baseUrl());
    // The configuration changes between two checks of the same service, so the second result can
    // differ only if the service fetches again instead of keeping the first answer.
    const auto set = http.send("PUT", "test/app-config",
                               Json{{"app_type", "seller"},
                                    {"version_config", {{"latest_version", "1.2.0"}, {"release_notes", "Faster sync"}}}},
                               QString());
    ASSERT_EQ(set.status, 200);
    const auto result = await(service->checkForSellerUpdate());
    EXPECT_EQ(result.decision, UpdateDecision::optional);
    EXPECT_EQ(result.latestVersion, QStringLiteral("1.2.0"));
    EXPECT_EQ(result.releaseNotes, QStringLiteral("Faster sync"));
    EXPECT_EQ(standin.requests().last().headers.value(QStringLiteral("authorization")),
              QStringLiteral("Bearer ") + standin.appToken());
}

// ---- The prompt ----------------------------------------------------------------------------

// `finished` is shared with the prompt's coroutine: when the window goes, the prompt ends from
// the event loop, after the test that opened it may have returned.
UpdatePromptDialog *openPrompt(QWidget &window, UpdateDecision decision, std::shared_ptr<AppUpdateService> service,
                               std::shared_ptr<bool> finished) {
    // The result is made by hand, so the prompt is tested apart from the decision. The blanks
    // around "Faster" are there to show that the prompt trims the notes.
    UpdateCheckResult result{decision, QStringLiteral("1.0.0"), QStringLiteral("1.1.0"), QStringLiteral("  Faster  ")};
    // The lambda captures nothing and takes what must last by value: a coroutine keeps its
    // parameters in its own frame, while captures would go with the lambda object when openPrompt
    // returns.
    auto runner = [](QWidget *w, UpdateCheckResult r, std::shared_ptr<AppUpdateService> s,
                     std::shared_ptr<bool> done) -> QCoro::Task<> {
        auto showing = UpdatePromptDialog::show(w, std::move(r), std::move(s));
        co_await std::move(showing);
        *done = true;
    };
    // The returned task is dropped on purpose. A QCoro task starts at the call and runs to its
    // first suspension, so the prompt can already be found below, and the coroutine goes on
    // without its task object.
    runner(&window, result, std::move(service), finished);
    return window.findChild<UpdatePromptDialog *>();
}

// Null when the prompt has no such button, which the tests use to check that a choice is not
// offered.
QPushButton *button(QWidget *prompt, const char *name) { return prompt->findChild<QPushButton *>(QString::fromUtf8(name)); }

TEST(UpdatePrompt, ForcedPromptCannotBeDismissedAndOffersQuit) {
    UpdateFixture f;
    auto finished = std::make_shared<bool>(false);
    QWidget window;
    window.resize(800, 700);
    window.show();
    auto *prompt = openPrompt(window, UpdateDecision::force, f.service(QStringLiteral("1.0.0")), finished);
    ASSERT_TRUE(prompt);
    auto *sheet = ModalSheet::of(prompt);
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->options().dismissible);
    EXPECT_FALSE(sheet->options().dragToDismiss);
    EXPECT_FALSE(button(prompt, "remindLater"));
    EXPECT_FALSE(button(prompt, "skipVersion"));
    EXPECT_TRUE(prompt->findChild<QLabel *>(QStringLiteral("shieldBadge")));

    // Neither Escape nor "Update Now" may end a forced prompt; both are tried before the one wait
    // below.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTest::mouseClick(button(prompt, "updateNow"), Qt::LeftButton);
    // The condition never holds, so this runs the event loop for the full 50 ms. A close that was
    // only queued would otherwise be missed by the checks that follow.
    testing_support::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(*finished);
    EXPECT_FALSE(sheet->isClosing());

    bool quit = false;
    // The handler is shared by all prompts. Replacing it makes the press on "quit" set a local
    // flag.
    UpdatePromptDialog::quitHandler() = [&quit] { quit = true; };
    ASSERT_TRUE(button(prompt, "quit"));
    QTest::mouseClick(button(prompt, "quit"), Qt::LeftButton);
    // The handler refers to the local `quit`, so it is taken out before that variable ends.
    UpdatePromptDialog::quitHandler() = nullptr;
    EXPECT_TRUE(quit);
}

TEST(UpdatePrompt, OptionalPromptButtons) {
    struct Case {
        const char *button;
        std::optional<QString> stored;
    };
    // Each round has its own fixture and window, so a skip stored in one cannot show up in the
    // other.
    for (const auto &c : {Case{"remindLater", std::nullopt}, Case{"skipVersion", QStringLiteral("1.1.0")}}) {
        UpdateFixture f;
        auto finished = std::make_shared<bool>(false);
        QWidget window;
        window.resize(800, 700);
        window.show();
        auto *prompt = openPrompt(window, UpdateDecision::optional, f.service(QStringLiteral("1.0.0")), finished);
        ASSERT_TRUE(prompt);
        EXPECT_FALSE(button(prompt, "quit"));
        auto *notes = prompt->findChild<QLabel *>(QStringLiteral("releaseNotesText"));
        ASSERT_TRUE(notes);
        EXPECT_EQ(notes->text(), QStringLiteral("Faster"));
        QTest::mouseClick(button(prompt, c.button), Qt::LeftButton);
        EXPECT_TRUE(testing_support::waitUntil([&] { return *finished; })) << c.button;
        // "Remind later" must store nothing, while a skip stores the offered 1.1.0, not the
        // installed 1.0.0.
        EXPECT_EQ(f.prefs->get(QStringLiteral("seller_skipped_version")), c.stored) << c.button;
    }
}

// The desktop application has no download address: "Update Now" says so in the prompt, which
// stays open, whether the update is required or not.
TEST(UpdatePrompt, UpdateNowWithoutADownloadAddressSaysSo) {
    QFile english(assetsDirectory() + QStringLiteral("/translations/en.json"));
    ASSERT_TRUE(english.open(QIODevice::ReadOnly));
    // The real English texts are needed because the test looks for the version inside the
    // translated sentence.
    Localization::instance().setTexts(QStringLiteral("en"), Json::parse(english.readAll().toStdString()));
    Localization::instance().setLanguage(QStringLiteral("en"));
    for (const UpdateDecision decision : {UpdateDecision::optional, UpdateDecision::force}) {
        UpdateFixture f;
        auto finished = std::make_shared<bool>(false);
        QWidget window;
        window.resize(800, 700);
        window.show();
        auto *prompt = openPrompt(window, decision, f.service(QStringLiteral("1.0.0")), finished);
        ASSERT_TRUE(prompt);
        auto *note = prompt->findChild<QLabel *>(QStringLiteral("updateUnavailable"));
        ASSERT_TRUE(note);
        // The note is part of the prompt from the start but hidden, so the test can hold its
        // pointer and wait for it to show.
        EXPECT_FALSE(note->isVisible());

        QTest::mouseClick(button(prompt, "updateNow"), Qt::LeftButton);
        ASSERT_TRUE(testing_support::waitUntil([&] { return note->isVisible(); }));
        // The expected text comes from the same lookup as the label, so a missing translation
        // could make both sides equal; the check for 1.1.0 in the text rules that out.
        const QString expected = i18n(QStringLiteral("app_update.no_download_address"), {{"version", "1.1.0"}});
        EXPECT_EQ(note->text(), expected);
        EXPECT_TRUE(expected.contains(QStringLiteral("1.1.0"))) << "a translated text, not the bare key";
        EXPECT_FALSE(*finished);
        EXPECT_FALSE(ModalSheet::of(prompt)->isClosing());
    }
    // The texts live in a process-wide object, so they are emptied again for the tests that run
    // after this one.
    Localization::instance().setTexts(QStringLiteral("en"), Json::object());
}

} // namespace
