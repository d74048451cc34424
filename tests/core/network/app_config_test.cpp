/*
 * Checks where AppConfig::load takes its settings from: environment first, then the JSON file
 * named by ORVANE_CONFIG, then built-in defaults, with some service URLs derived from the API
 * base. Each test first empties the setting variables through ScopedEnv, then points ORVANE_CONFIG
 * into its own temporary directory, and only then loads. The environment belongs to the whole
 * process, so ScopedEnv restores it when the test ends.
 */
#include "core/utils/app_config.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Sets environment variables for one test and puts the previous values back.
class ScopedEnv {
public:
    void set(const char *name, const QByteArray &value) {
        // The old value is saved before it is overwritten. Whether it was set is kept separately,
        // because qgetenv alone does not clearly tell an unset variable from an empty one.
        saved_.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, value);
    }
    // Every setting variable empty (ignored), so the caller's own environment cannot leak in.
    void clearSettings() {
        // ORVANE_CONFIG is not in this list, so each test must set it as well, or a configuration
        // file of the caller could be read.
        for (const char *name : {"ORVANE_API_BASE_URL", "ORVANE_APP_TOKEN", "ORVANE_ADDRESS_SEARCH_URL",
                                 "ORVANE_MAP_TILE_URL", "ORVANE_DEFAULT_PRINTER_ADDRESS", "ORVANE_CHAT_BOT_NAME",
                                 "ORVANE_CHAT_WEB_LINK_BASE"})
            set(name, QByteArray());
    }
    ~ScopedEnv() {
        // Goes backwards because a name may be saved twice. ORVANE_APP_TOKEN is first emptied and
        // then set to from-env, so its second entry holds the empty value and its first the
        // original; the original must be written last.
        for (auto it = saved_.crbegin(); it != saved_.crend(); ++it) {
            if (it->wasSet) qputenv(it->name, it->value);
            else qunsetenv(it->name);
        }
    }

private:
    struct Saved {
        // Only the pointer is kept, so the name must outlive this object; the string literals used
        // here do.
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> saved_;
};

TEST(AppConfig, FileThenEnvironmentOverrideDefaults) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("config.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"api_base_url": "https://0.0.0.0:9443/api/v1", "app_token": "from-file",
                   "map_tile_url": 42, "chat_bot_name": "file_bot"})");
    // Closing flushes the buffered text to disk, so that load() sees the complete file.
    file.close();

    ScopedEnv env;
    env.clearSettings();
    env.set("ORVANE_CONFIG", path.toUtf8());
    env.set("ORVANE_APP_TOKEN", "from-env");
    env.set("ORVANE_ADDRESS_SEARCH_URL", "http://geo.local/search");
    const AppConfig config = AppConfig::load();
    const AppConfig defaults = AppConfig::defaults();

    EXPECT_EQ(config.apiBaseUrl, QUrl("https://0.0.0.0:9443/api/v1/"));  // a trailing "/" added
    EXPECT_EQ(config.appToken, "from-env");
    EXPECT_EQ(config.addressSearchUrl, QUrl("http://geo.local/search/"));
    // A wrong type in the file is ignored: the tiles stay beside the file's API.
    EXPECT_EQ(config.mapTileUrl, QUrl("https://0.0.0.0:9443/tiles/{z}/{x}/{y}.png"));
    // The matching environment variable is set but empty, and an empty value does not override the
    // file.
    EXPECT_EQ(config.chatBotName, "file_bot");
    EXPECT_EQ(config.defaultPrinterAddress, "192.168.1.100");
    // The scheme follows the API's, https giving wss; the port stays and the path is dropped.
    EXPECT_EQ(config.realtimeOrigin(), QUrl("wss://127.0.0.1:9443/"));
}

TEST(AppConfig, ServicesNobodyNamedFollowTheApiBase) {
    QTemporaryDir dir;
    ScopedEnv env;
    env.clearSettings();
    // This file is never created: load() has to cope with a missing file.
    env.set("ORVANE_CONFIG", dir.filePath(QStringLiteral("missing.json")).toUtf8());
    env.set("ORVANE_API_BASE_URL", "http://127.0.0.1:9911/api/v1/");
    AppConfig config = AppConfig::load();
    // Derived from the API base's scheme, host and port; its /api/v1/ path is left out.
    EXPECT_EQ(config.addressSearchUrl, QUrl("http://127.0.0.1:9911/geo/"));
    EXPECT_EQ(config.mapTileUrl, QUrl("http://127.0.0.1:9911/tiles/{z}/{x}/{y}.png"));
    EXPECT_EQ(config.chatWebLinkBase, QUrl("http://127.0.0.1:9911/"));

    // A service named in the environment keeps its own address.
    env.set("ORVANE_MAP_TILE_URL", "https://tiles.example.test/{z}/{x}/{y}.png");
    // The configuration has to be loaded again to pick up the new variable. Only the tile URL
    // changes; the address search still follows the API base.
    config = AppConfig::load();
    EXPECT_EQ(config.mapTileUrl, QUrl("https://tiles.example.test/{z}/{x}/{y}.png"));
    EXPECT_EQ(config.addressSearchUrl, QUrl("http://127.0.0.1:9911/geo/"));
}

TEST(AppConfig, DefaultsPointAtTheLocalStandinWithoutSecrets) {
    QTemporaryDir dir;
    ScopedEnv env;
    env.clearSettings();
    env.set("ORVANE_CONFIG", dir.filePath(QStringLiteral("missing.json")).toUtf8());
    const AppConfig config = AppConfig::load();
    EXPECT_EQ(config.apiBaseUrl, QUrl("http://127.0.0.1:8787/api/v1/"));
    EXPECT_TRUE(config.appToken.isEmpty());
    EXPECT_EQ(config.realtimeOrigin(), QUrl("ws://127.0.0.1:8787/"));

    // A file that is not a JSON object leaves the defaults in place.
    const QString broken = dir.filePath(QStringLiteral("broken.json"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The closing bracket is missing, so this text does not even parse, and load() must get past
    // that without failing.
    file.write("[\"not an object\"");
    file.close();
    // Takes the place of the missing-file path set above; both earlier states are saved, so the
    // caller's value still returns at the end.
    env.set("ORVANE_CONFIG", broken.toUtf8());
    EXPECT_EQ(AppConfig::load().apiBaseUrl, QUrl("http://127.0.0.1:8787/api/v1/"));
}

} // namespace
