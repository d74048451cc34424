#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace reports {

// Where an export goes: the save dialog with a time-stamped name, starting in the last folder
// ("last_export_dir").
class ReportExportLocationService {
public:
    ReportExportLocationService() = delete;

    // The path to write, its extension added when the user left it out; none when cancelled.
    static QCoro::Task<std::optional<QString>> resolveExportPath(QString baseName, QString extension,
                                                                 std::optional<QString> mimeType);
    // "sales_report_20250314_093005.csv" from the local time now.
    static QString suggestedFileName(const QString &baseName, const QString &extension);
    static std::optional<QString> mimeTypeForExtension(const QString &extension);
};

} // namespace reports
