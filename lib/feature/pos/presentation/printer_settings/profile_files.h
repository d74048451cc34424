#pragma once

#include "feature/pos/printing/profile_export_format.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AppFolders;

namespace pos {

// Reports of a long file task to its progress dialog: a fraction (none: indeterminate) and a line.
struct ProgressReporter {
    std::function<void(std::optional<double>)> setProgress = [](std::optional<double>) {};
    std::function<void(QString)> setMessage = [](QString) {};
};

// Lower-cased, trimmed; every run of characters other than a-z and 0-9 becomes one "_", and no
// "_" at either end. Names in other scripts give an empty slug.
QString profileSlug(const QString &text);
// "printer_profile_<slug>_<id>.<ext>", or "printer_profile_<id>.<ext>" for an empty slug.
QString defaultExportFileName(const PrinterProfileEntity &profile, ProfileExportFormat format);
// What the file-name field makes of a typed name: trimmed, path and shell characters turned
// into "_", and ".<ext>" added unless it already ends so (any case). Empty for a blank name.
QString exportFileNameFromInput(const QString &typed, const QString &extension);

// Writes through "<target>.tmp" and keeps the previous file as "<target>.bak" until the new one
// is in place; on a failure the previous file is back under its name and no ".tmp" stays.
// Throws AppException with the failure's text.
void writeFileWithRollback(const QString &target, const QByteArray &bytes);
// Whether a probe file can be written, flushed and removed in `folder`.
bool isWritableFolder(const QString &folder);

// The entries of one folder, links not followed, each list sorted by name (character codes).
struct FolderListing {
    QStringList folders; // full paths
    QStringList files;   // full paths of plain files whose extension is one of those asked for
};
// Throws AppException when the folder cannot be read. No extensions: no files.
FolderListing listFolder(const QString &folder, const QStringList &fileExtensions = {});
// The parent folder; the folder itself at the root.
QString parentFolder(const QString &folder);
// The downloads folder, else the application documents folder. Throws when neither is known.
QString downloadsOrDocuments(const AppFolders &folders);

// What the export's result dialog shows of a file: text formats the UTF-8 text of the first
// 1200 bytes, less a character the cut splits; binary its size and CRC.
QString exportPreviewText(const ProfileEncodeResult &encoded, ProfileExportFormat format);


// Reads the whole file in chunks of 64 KiB, telling the progress after each and letting the
// window draw it before the next; none on failure.
QCoro::Task<std::optional<QByteArray>> readFileBytes(QString path, ProgressReporter reporter);

} // namespace pos
