#pragma once

#include "feature/pos/presentation/printer_settings/profile_files.h"
#include "feature/pos/printing/printer_profile_entity.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QWidget;

namespace pos {

class PrinterProfileCubit;
class PrinterProfileRepository;

// How saving an import ended: a failed save names its profile and why it failed.
// `listError` is what the settings report as a failed change of the list: the first save's
// error (nothing was stored) or the first failed undo's (the box may not be as it was).
struct ImportSaveOutcome {
    bool saved = true;
    QString failedProfile;
    QString error;
    std::optional<QString> listError{};
};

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

// Saves the planned profiles one after another; when one fails, the ones saved before it are
// undone, last first: an overwritten profile is stored again as it was, a new one deleted.
// Never raises; the caller reloads the list.
QCoro::Task<ImportSaveOutcome> saveImportedProfiles(std::shared_ptr<PrinterProfileRepository> repository,
                                                    QList<PrinterProfileEntity> planned,
                                                    QHash<QString, PrinterProfileEntity> existingById,
                                                    bool overwrite, ProgressReporter reporter);

// The import action of the settings page: from a file or from pasted text.
QCoro::Task<> showImportDialog(QWidget *page, std::shared_ptr<PrinterProfileCubit> profiles);
// Decode, choose, plan, save, reload the list and report, for bytes from `sourceName`.
QCoro::Task<> importProfilesFromBytes(QWidget *page, std::shared_ptr<PrinterProfileCubit> profiles,
                                      QByteArray bytes, QString sourceName);

} // namespace pos
