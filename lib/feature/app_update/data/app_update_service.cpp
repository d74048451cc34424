#include "feature/app_update/data/app_update_service.h"

#include "core/errors/app_exception.h"
#include "core/platform/package_info.h"
#include "core/platform/plugin_registry.h"
#include "core/services/box_store.h"

#include <nlohmann/json.hpp>

#include <QDebug>
#include <QRegularExpression>

#include <algorithm>

namespace app_update {

namespace {

struct VersionConfig {
    std::optional<QString> latest;
    std::optional<QString> minimum;
    std::optional<QString> notes;
    bool force = false;
};

// Null and absent are "not given"; any other type than the expected one is a broken configuration.
std::optional<QString> optionalText(const Json &object, const char *key) {
    if (!json::hasValue(object, key)) return std::nullopt;
    const Json &value = object.at(key);
    if (!value.is_string()) throw JsonReadError(QStringLiteral("version_config.%1 is not a text").arg(QLatin1String(key)));
    return json::qstr(value.get<std::string>());
}

VersionConfig readVersionConfig(const Json &config) {
    const Json block = config.is_object() && config.contains("version_config") && config.at("version_config").is_object()
                           ? config.at("version_config")
                           : Json::object();
    VersionConfig out;
    if (auto latest = optionalText(block, "latest_version")) out.latest = latest->trimmed();
    if (auto minimum = optionalText(block, "min_supported_version")) out.minimum = minimum->trimmed();
    out.notes = optionalText(block, "release_notes");
    if (json::hasValue(block, "force_update")) {
        if (!block.at("force_update").is_boolean())
            throw JsonReadError(QStringLiteral("version_config.force_update is not true or false"));
        out.force = block.at("force_update").get<bool>();
    }
    return out;
}

} // namespace

AppUpdateService::AppUpdateService(std::shared_ptr<app_config::AppConfigRepository> configRepository,
                                   std::shared_ptr<TextBox> prefsBox, std::shared_ptr<PackageInfo> packageInfo)
    : configRepository(std::move(configRepository)), prefsBox(std::move(prefsBox)), packageInfo_(std::move(packageInfo)) {}

QString AppUpdateService::ensurePackageInfo() {
    if (!installedVersion_) {
        if (!packageInfo_) packageInfo_ = PluginRegistry::instance().find<PackageInfo>();
        installedVersion_ = packageInfo_ ? packageInfo_->version().trimmed() : QString();
    }
    return *installedVersion_;
}

QCoro::Task<UpdateCheckResult> AppUpdateService::checkForSellerUpdate() {
    UpdateCheckResult result;
    result.installedVersion = ensurePackageInfo();
    if (result.installedVersion.isEmpty()) {
        // An unknown installed version would read as 0.0.0 and force every user to "update".
        qWarning() << "[AppUpdateService] Installed version unknown; no update check";
        co_return result;
    }

    std::optional<JsonValue> config;
    try {
        auto fetching = configRepository->getConfig(QStringLiteral("seller"));
        config = co_await std::move(fetching);
    } catch (const std::exception &e) {
        qInfo().noquote() << "[AppUpdateService] No update check:" << e.what();
    }
    if (!config) co_return result;

    VersionConfig version;
    try {
        version = readVersionConfig(config->get());
    } catch (const JsonReadError &e) {
        qWarning().noquote() << "[AppUpdateService] Ignoring the version configuration:" << e.message;
        co_return result;
    }
    if (!version.latest || version.latest->isEmpty()) co_return result;

    const QString &installed = result.installedVersion;
    const QString &latest = *version.latest;
    // Forced only when the installed version is older than what must run: the minimum, or the
    // latest itself when the server flags the update as required.
    const bool belowMinimum = version.minimum && !version.minimum->isEmpty() && compareVersions(installed, *version.minimum) < 0;
    const bool olderThanLatest = compareVersions(installed, latest) < 0;
    const bool forced = belowMinimum || (version.force && olderThanLatest);

    auto offer = [&](UpdateDecision decision) {
        result.decision = decision;
        result.latestVersion = latest;
        result.releaseNotes = version.notes;
        return result;
    };
    if (forced) co_return offer(UpdateDecision::force);
    if (!olderThanLatest) co_return result;
    std::optional<QString> skipped;
    try {
        skipped = prefsBox ? prefsBox->get(QString::fromLatin1(kSkippedVersionKey)) : std::nullopt;
    } catch (const std::exception &e) {
        qWarning().noquote() << "[AppUpdateService] Skipped version unreadable:" << e.what();
    }
    if (skipped && *skipped == latest) co_return result;
    co_return offer(UpdateDecision::optional);
}

QCoro::Task<> AppUpdateService::skipVersion(QString version) {
    if (version.isEmpty() || !prefsBox) co_return;
    prefsBox->put(QString::fromLatin1(kSkippedVersionKey), version);
}

QCoro::Task<bool> AppUpdateService::launchStore() {
    qInfo() << "[AppUpdateService] No download address for the desktop application";
    co_return false;
}

QList<int> AppUpdateService::parseParts(const QString &version) {
    const qsizetype cut = [&] {
        const qsizetype dash = version.indexOf(QLatin1Char('-'));
        const qsizetype plus = version.indexOf(QLatin1Char('+'));
        if (dash < 0) return plus;
        if (plus < 0) return dash;
        return std::min(dash, plus);
    }();
    const QString core = cut < 0 ? version : version.left(cut);
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    QList<int> parts;
    for (const QString &piece : core.split(QLatin1Char('.'))) {
        const auto match = digits.match(piece);
        bool ok = false;
        const int value = match.hasMatch() ? match.captured(0).toInt(&ok) : 0;
        parts.append(ok ? value : 0);
    }
    return parts;
}

int AppUpdateService::compareVersions(const QString &a, const QString &b) {
    const QList<int> left = parseParts(a);
    const QList<int> right = parseParts(b);
    const qsizetype length = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < length; ++i) {
        const int x = i < left.size() ? left[i] : 0;
        const int y = i < right.size() ? right[i] : 0;
        if (x != y) return x - y;  // digits only: no overflow
    }
    return 0;
}

} // namespace app_update
