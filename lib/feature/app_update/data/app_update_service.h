#pragma once

#include "feature/app_config/domain/app_config_repository.h"
#include "feature/app_update/domain/update_check_result.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class PackageInfo;
class TextBox;

namespace app_update {

// Whether a newer seller app exists, from the remote configuration of the app type "seller"
// compared with the installed version; and the user's choice to skip one version.
class AppUpdateService {
public:
    static constexpr const char *kSkippedVersionKey = "seller_skipped_version";

    // `packageInfo` null: the platform's, looked up on first use.
    AppUpdateService(std::shared_ptr<app_config::AppConfigRepository> configRepository,
                     std::shared_ptr<TextBox> prefsBox, std::shared_ptr<PackageInfo> packageInfo = nullptr);

    // Never fails because of the server: any failure of the fetch gives `none`.
    QCoro::Task<UpdateCheckResult> checkForSellerUpdate();
    // Stores a non-empty version; throws BoxStoreException when the box cannot be written.
    QCoro::Task<> skipVersion(QString version);
    // The desktop application has no store or download address: opens nothing, answers false.
    QCoro::Task<bool> launchStore();

    // Negative, zero or positive as `a` is older than, equal to or newer than `b`.
    static int compareVersions(const QString &a, const QString &b);
    // "1.2.3-beta" → [1, 2, 3]; a piece without digits gives 0.
    static QList<int> parseParts(const QString &version);

    std::shared_ptr<app_config::AppConfigRepository> configRepository;
    std::shared_ptr<TextBox> prefsBox;

private:
    // The installed version, read from the platform once per service.
    QString ensurePackageInfo();

    std::shared_ptr<PackageInfo> packageInfo_;
    std::optional<QString> installedVersion_;
};

} // namespace app_update
