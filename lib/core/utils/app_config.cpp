/*
 * Builds the installation's settings in layers, where a later layer overrides an earlier one:
 * built-in defaults, then a JSON config file, then environment variables. The file and environment
 * readers report whether they set an address, and load() collects those answers for three
 * services. Once every layer is read, load() derives the addresses of the services nobody named
 * from the final API address. A missing or unusable file leaves the defaults in place and does not
 * stop loading.
 */
#include "core/utils/app_config.h"

#include "core/utils/json.h"

#include <QDebug>
#include <QFile>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

namespace {

// Relative resolution replaces the last segment of a base path that has no final slash, so
// "/api/v1" becomes "/api/v1/" here; a path already ending in one is unchanged.
QUrl withTrailingSlash(QUrl url) {
    if (!url.path().endsWith(QLatin1Char('/'))) url.setPath(url.path() + QLatin1Char('/'));
    return url;
}

// One setting from the config file: a text, else the current value (with a warning for a wrong type).
void readText(const Json &file, const char *key, QString &target) {
    auto it = file.find(key);
    // An absent key and an explicit null both keep the current value without a warning. An empty
    // text is still a text and does replace it, unlike an empty environment variable.
    if (it == file.end() || it->is_null()) return;
    if (!it->is_string()) {
        qWarning().noquote() << QStringLiteral("[AppConfig] Ignoring \"%1\" in the config file: not a text").arg(key);
        return;
    }
    target = QString::fromStdString(it->get<std::string>());
}

// True when the file set the value.
bool readUrl(const Json &file, const char *key, QUrl &target) {
    // Starts empty so that an absent, null, wrongly typed or empty setting all end the same way:
    // target untouched and false returned.
    QString text;
    readText(file, key, text);
    if (text.isEmpty()) return false;
    target = QUrl(text);
    return true;
}

void readEnv(const char *name, QString &target) {
    const QString text = qEnvironmentVariable(name);
    if (!text.isEmpty()) target = text;
}

bool readEnvUrl(const char *name, QUrl &target) {
    const QString text = qEnvironmentVariable(name);
    if (text.isEmpty()) return false;
    target = QUrl(text);
    return true;
}

// "scheme://host[:port]/" of an address.
QString originOf(const QUrl &url) {
    // Removing the path also removes its leading slash, so one is added back. User info is dropped
    // too, so a login in the API address does not spread to the addresses derived from it.
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString() +
           QLatin1Char('/');
}

// Which of the services beside the API the file or the environment named.
struct NamedServices {
    bool addressSearch = false;
    bool mapTiles = false;
    bool chatWebLinks = false;
};

QString configFilePath() {
    const QString env = qEnvironmentVariable("ORVANE_CONFIG");
    if (!env.isEmpty()) return env;
    // Qt builds this folder from the application's names, so they must be set before load() runs.
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/config.json");
}

// Every early return comes before the first assignment, so an unusable file changes nothing. Past
// that point, a setting of the wrong type loses only itself.
void applyFile(AppConfig &config, const QString &path, NamedServices &named) {
    QFile file(path);
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "[AppConfig] Cannot read" << path << "- using defaults";
        return;
    }
    const auto parsed = json::tryParse(file.readAll());
    if (!parsed || !parsed->is_object()) {
        qWarning().noquote() << "[AppConfig]" << path << "is not a JSON object - using defaults";
        return;
    }
    readUrl(*parsed, "api_base_url", config.apiBaseUrl);
    readText(*parsed, "app_token", config.appToken);
    named.addressSearch |= readUrl(*parsed, "address_search_url", config.addressSearchUrl);
    named.mapTiles |= readUrl(*parsed, "map_tile_url", config.mapTileUrl);
    readText(*parsed, "package_id", config.packageId);
    readUrl(*parsed, "location_settings_url", config.locationSettingsUrl);
    readText(*parsed, "default_printer_address", config.defaultPrinterAddress);
    readText(*parsed, "chat_bot_name", config.chatBotName);
    named.chatWebLinks |= readUrl(*parsed, "chat_web_link_base", config.chatWebLinkBase);
    readText(*parsed, "invoice_sender_name", config.invoiceSenderName);
    readText(*parsed, "invoice_sender_phones", config.invoiceSenderPhones);
}

} // namespace

AppConfig AppConfig::defaults() {
    AppConfig config;
    config.apiBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:8787/api/v1/"));
    config.appToken = QString();
    config.addressSearchUrl = QUrl(QStringLiteral("http://127.0.0.1:8787/geo/"));
    config.mapTileUrl = QUrl(QStringLiteral("http://127.0.0.1:8787/tiles/{z}/{x}/{y}.png"));
    config.packageId = QStringLiteral("com.orvane.inventory");
    config.defaultPrinterAddress = QStringLiteral("192.168.1.100");
    config.chatBotName = QStringLiteral("orvane_alerts_bot");
    config.chatWebLinkBase = QUrl(QStringLiteral("http://127.0.0.1:8787/"));
    config.invoiceSenderName = QStringLiteral("Vetralo Online Shop");
    return config;
}

AppConfig AppConfig::load() {
    AppConfig config = defaults();
    NamedServices named;
    applyFile(config, configFilePath(), named);
    readEnvUrl("ORVANE_API_BASE_URL", config.apiBaseUrl);
    readEnv("ORVANE_APP_TOKEN", config.appToken);
    // "|=" always calls the reader, so the environment still overrides an address the file has
    // named; "||" would skip it. A flag set by the file stays set when the variable is empty.
    named.addressSearch |= readEnvUrl("ORVANE_ADDRESS_SEARCH_URL", config.addressSearchUrl);
    named.mapTiles |= readEnvUrl("ORVANE_MAP_TILE_URL", config.mapTileUrl);
    readEnv("ORVANE_PACKAGE_ID", config.packageId);
    readEnvUrl("ORVANE_LOCATION_SETTINGS_URL", config.locationSettingsUrl);
    readEnv("ORVANE_DEFAULT_PRINTER_ADDRESS", config.defaultPrinterAddress);
    readEnv("ORVANE_CHAT_BOT_NAME", config.chatBotName);
    named.chatWebLinks |= readEnvUrl("ORVANE_CHAT_WEB_LINK_BASE", config.chatWebLinkBase);
    readEnv("ORVANE_INVOICE_SENDER_NAME", config.invoiceSenderName);
    readEnv("ORVANE_INVOICE_SENDER_PHONES", config.invoiceSenderPhones);
    // The services nobody named live beside the API, wherever it was moved.
    const QString origin = originOf(config.apiBaseUrl);
    // Must follow both layers, since either may move the API. With the API on port 9000 and no
    // address search named, the search address gets port 9000 and the path "/geo/".
    if (!named.addressSearch) config.addressSearchUrl = QUrl(origin + QStringLiteral("geo/"));
    if (!named.mapTiles) config.mapTileUrl = QUrl(origin + QStringLiteral("tiles/{z}/{x}/{y}.png"));
    if (!named.chatWebLinks) config.chatWebLinkBase = QUrl(origin);
    config.apiBaseUrl = withTrailingSlash(config.apiBaseUrl);
    config.addressSearchUrl = withTrailingSlash(config.addressSearchUrl);
    return config;
}

QUrl AppConfig::realtimeOrigin() const {
    const bool secure = apiBaseUrl.scheme() == QLatin1String("https");
    QUrl origin;
    origin.setScheme(secure ? QStringLiteral("wss") : QStringLiteral("ws"));
    const QString host = apiBaseUrl.host();
    origin.setHost(host == QLatin1String("0.0.0.0") ? QStringLiteral("127.0.0.1") : host);
    // A port written out but equal to the scheme's default is left out of the address.
    const int port = apiBaseUrl.port();
    // port() is -1 when none is written, and that passes through. With https, 443 becomes -1 while
    // 80 is kept; with ws it is the reverse.
    origin.setPort(port == (secure ? 443 : 80) ? -1 : port);
    origin.setPath(QStringLiteral("/"));
    return origin;
}
