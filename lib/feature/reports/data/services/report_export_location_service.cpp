/*
 * Picks the path for an export: a time-stamped name is suggested in a save dialog, and the answer
 * is completed with the extension or comes back empty on cancel. The start folder is read from the
 * preferences before the dialog and stored after a choice, so cancelling leaves it as it was. The
 * export itself is not written here.
 */
#include "feature/reports/data/services/report_export_location_service.h"

#include "core/platform/file_dialogs.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/preferences.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>

namespace reports {

namespace {
namespace export_location_detail {

const QString kLastExportDir = QStringLiteral("last_export_dir");

// Callers may pass "csv" or ".csv"; one leading dot is removed.
QString withoutDot(const QString &extension) {
    return extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension;
}

// A bare file name has the folder ".", which says nothing about the user's choice, so the stored
// folder stays. A failed store only warns, as the export can go on without it.
void rememberDirectory(Preferences &preferences, const QString &path) {
    const QString folder = QFileInfo(path).path();
    if (folder.isEmpty() || folder == QLatin1String(".")) return;
    if (!preferences.setString(kLastExportDir, folder))
        qWarning() << "[ReportExportLocationService] could not remember the export folder";
}

} // namespace export_location_detail
} // namespace

QString ReportExportLocationService::suggestedFileName(const QString &baseName, const QString &extension) {
    return baseName + QLatin1Char('_') + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QLatin1Char('.') + export_location_detail::withoutDot(extension);
}

// Case does not matter, but a leading dot does: ".csv" gives nothing.
std::optional<QString> ReportExportLocationService::mimeTypeForExtension(const QString &extension) {
    const QString lower = extension.toLower();
    if (lower == QLatin1String("xlsx"))
        return QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    if (lower == QLatin1String("csv")) return QStringLiteral("text/csv");
    if (lower == QLatin1String("pdf")) return QStringLiteral("application/pdf");
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> ReportExportLocationService::resolveExportPath(QString baseName, QString extension,
                                                                                  std::optional<QString> mimeType) {
    const QString ext = export_location_detail::withoutDot(extension);
    const QString suggested = suggestedFileName(baseName, ext);
    FileTypeGroup types{ext.toUpper(), {ext}};
    if (mimeType) types.mimeTypes = {*mimeType};

    auto dialogs = PluginRegistry::instance().get<FileDialogs>();
    auto preferences = PluginRegistry::instance().get<Preferences>();
    const QString startFolder = preferences->getString(export_location_detail::kLastExportDir).value_or(QString());
    const std::optional<QString> chosen = co_await dialogs->saveFile(types, suggested, startFolder);
    if (!chosen) co_return std::nullopt;

    QString path = *chosen;
    // An empty answer takes the suggested name. Otherwise "Report.CSV" is kept, while "report.txt"
    // becomes "report.txt.csv".
    if (path.isEmpty())
        path = suggested;
    else if (!path.toLower().endsWith(QLatin1Char('.') + ext.toLower()))
        path += QLatin1Char('.') + ext;
    export_location_detail::rememberDirectory(*preferences, path);
    co_return path;
}

} // namespace reports
