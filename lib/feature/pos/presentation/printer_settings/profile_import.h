#pragma once

#include "feature/pos/presentation/printer_settings/printer_profile_cubit.h"
#include "feature/pos/presentation/printer_settings/profile_files.h"
#include "feature/pos/printing/printer_profile_entity.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class QWidget;

namespace pos {

// The chosen profiles as they are to be stored: never default, updated now. Overwriting keeps
// id, name and creation time; copies get fresh ids ("<µs>_<i>") and names no existing or earlier
// planned profile has (" (Imported)", " (Imported 2)", ...; "Imported Profile" for a blank name).
QList<PrinterProfileEntity> planImportedProfiles(const QList<PrinterProfileEntity> &selected,
                                                 const QList<PrinterProfileEntity> &existing, bool overwrite,
                                                 const QDateTime &now = QDateTime::currentDateTime());

// Clears template image paths that do not lie inside `imagesFolder` (a file elsewhere on this
// computer is no business of a profile file); the number cleared.
int dropForeignImagePaths(QList<PrinterProfileEntity> &profiles, const QString &imagesFolder);
// "<documents>/receipt_images": where template images are copied to, and the only folder an
// imported profile's image paths may point into.
QString receiptImagesFolderIn(const QString &documentsFolder);
// The same under the platform's documents folder; empty when the platform cannot name it.
QString receiptImagesFolder();

// Saves the planned profiles as one change of the holder; when one fails, the ones saved before
// it are undone, last first: an overwritten profile is stored again as it was, a new one deleted.
QCoro::Task<ImportSaveOutcome> saveImportedProfiles(std::shared_ptr<PrinterProfileCubit> profiles,
                                                    QList<PrinterProfileEntity> planned,
                                                    QHash<QString, PrinterProfileEntity> existingById,
                                                    bool overwrite, ProgressReporter reporter);

// The import action of the settings page: from a file or from pasted text.
QCoro::Task<> showImportDialog(QWidget *page, std::shared_ptr<PrinterProfileCubit> profiles);
// Decode, choose, plan, save and report, for bytes from `sourceName`.
QCoro::Task<> importProfilesFromBytes(QWidget *page, std::shared_ptr<PrinterProfileCubit> profiles,
                                      QByteArray bytes, QString sourceName);

} // namespace pos
