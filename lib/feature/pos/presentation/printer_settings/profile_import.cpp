/*
 * Brings printer profiles from a file or pasted text into the repository. Both sources end in
 * importProfilesFromBytes, which decodes the bytes, lets the user pick profiles and a mode, strips
 * image paths outside the app's folder, plans IDs and names, and saves. Saving is all or nothing
 * in intent: after a failure the profiles already stored are undone in reverse, and the list is
 * reloaded either way. The page pointer is tested again after the dialogs, while the shared cubit
 * pointer keeps the profile list alive across the waits. Planning and path filtering work on plain
 * values and show no dialogs.
 */
#include "feature/pos/presentation/printer_settings/profile_import.h"

#include "core/errors/error_message.h"
#include "core/platform/app_folders.h"
#include "core/widgets/app_message.h"
#include "core/widgets/modal_sheet.h"
#include "feature/pos/presentation/printer_settings/printer_cubit.h"
#include "feature/pos/presentation/printer_settings/printer_profile_cubit.h"
#include "feature/pos/presentation/printer_settings/profile_dialogs.h"
#include "feature/pos/printing/printer_profile_repository.h"
#include "feature/pos/printing/printer_profile_serializer.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace pos {

namespace {

const QString kImportFailed = QStringLiteral("Import failed");
// Limits what the file browser offers and nothing more: the decoder receives the bytes without a
// name. Entries must be lower case, as listFolder compares them with a lower-cased extension.
const QStringList kImportableExtensions{QStringLiteral("json"), QStringLiteral("csv"), QStringLiteral("xml"),
                                        QStringLiteral("yaml"), QStringLiteral("yml"), QStringLiteral("orp")};

enum class ImportMode { copy, overwrite };

// Finds a free name and reserves it in `taken`, so that two profiles of one import cannot end up
// with the same name. With "Bar" taken the result is "Bar (Imported)", then "Bar (Imported 2)",
// then "Bar (Imported 3)". The comparison is case-sensitive, and the names in `taken` are expected
// to be trimmed.
QString uniqueImportName(const QString &name, QSet<QString> &taken) {
    const QString base = name.trimmed().isEmpty() ? QStringLiteral("Imported Profile") : name.trimmed();
    QString candidate = base;
    if (taken.contains(candidate)) candidate = base + QStringLiteral(" (Imported)");
    for (int n = 2; taken.contains(candidate); ++n) candidate = base + QStringLiteral(" (Imported %1)").arg(n);
    taken.insert(candidate);
    return candidate;
}

// Tests the path as text first and then, if the file exists, where it really lies once links are
// resolved. An empty folder or a relative path counts as outside.
bool liesInside(const QString &path, const QString &folder) {
    if (folder.isEmpty() || !QDir::isAbsolutePath(path)) return false;
    // The trailing slash keeps a sibling such as "receipt_images2" from matching, and cleanPath
    // resolves ".." before the prefixes are compared.
    const QString base = QDir::cleanPath(folder) + QLatin1Char('/');
    if (!QDir::cleanPath(path).startsWith(base)) return false;
    // A link inside the folder may still point out of it.
    const QFileInfo file(path);
    // A missing file has no canonical path to compare, so the text test decides alone.
    if (!file.exists()) return true;
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    return !realFolder.isEmpty() && file.canonicalFilePath().startsWith(realFolder + QLatin1Char('/'));
}

QString droppedImagesWarning(int dropped) {
    return dropped == 1 ? QStringLiteral("1 template image path outside the receipt_images folder was dropped.")
                        : QStringLiteral("%1 template image paths outside the receipt_images folder were dropped.")
                              .arg(dropped);
}

// Returns none when the dialog is dismissed, and an empty list when it is accepted with nothing
// ticked; the caller stops on both. The chosen profiles keep their order in the file.
QCoro::Task<std::optional<QList<PrinterProfileEntity>>> pickProfilesToImport(QWidget *context,
                                                                             QList<PrinterProfileEntity> profiles) {
    // With a single profile there is nothing to choose, so no dialog appears; an empty list also
    // passes straight through.
    if (profiles.size() < 2) co_return profiles;
    auto frame = makeDialogFrame(QStringLiteral("importSelectDialog"), QStringLiteral("Select profiles to import"));
    auto *scroll = new QScrollArea(frame.content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(360);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    auto *rows = new QWidget;
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    // One box for each profile in the same order, so a box's index doubles as the index of its
    // profile.
    QList<QCheckBox *> boxes;
    for (const auto &profile : profiles) {
        auto *row = new QWidget(rows);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        auto *box = new QCheckBox(row);
        box->setObjectName(QStringLiteral("importPick"));
        box->setChecked(true);
        line->addWidget(box, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(new QLabel(profile.name, row));
        auto *id = new QLabel(QStringLiteral("ID: ") + profile.id, row);
        id->setProperty("textRole", QStringLiteral("bodySmall"));
        texts->addWidget(id);
        line->addLayout(texts, 1);
        column->addWidget(row);
        boxes << box;
    }
    column->addStretch();
    scroll->setWidget(rows);
    frame.body->addWidget(scroll);
    auto *cancel = addDialogAction(frame, QStringLiteral("cancel"), QStringLiteral("Cancel"), false);
    auto *accept = addDialogAction(frame, QStringLiteral("accept"), QStringLiteral("Import"), true);
    QPointer<ModalSheet> sheet = showDialogFrame(context, frame, 520);
    QObject::connect(cancel, &QPushButton::clicked, frame.content, [sheet] {
        if (sheet) sheet->closeWith();
    });
    // Sends back indexes rather than profiles. An empty list is still a valid QVariant, which sets
    // "nothing ticked" apart from a cancelled dialog.
    QObject::connect(accept, &QPushButton::clicked, frame.content, [sheet, boxes] {
        QVariantList ticked;
        for (int i = 0; i < boxes.size(); ++i)
            if (boxes.at(i)->isChecked()) ticked << i;
        if (sheet) sheet->closeWith(ticked);
    });
    auto answer = sheet->result();
    const QVariant chosen = co_await std::move(answer);
    if (!chosen.isValid()) co_return std::nullopt;
    QList<PrinterProfileEntity> picked;
    // The indexes refer to the coroutine's own copy of the profiles, which did not change while
    // the dialog was open.
    for (const QVariant &index : chosen.toList()) picked << profiles.at(index.toInt());
    co_return picked;
}

// Asks only if a chosen profile shares its ID with an existing one; otherwise there is nothing to
// overwrite and copy is taken without a question. None means the question was dismissed.
QCoro::Task<std::optional<ImportMode>> pickImportMode(QWidget *context, bool hasConflicts) {
    if (!hasConflicts) co_return ImportMode::copy;
    auto picking = pickDialogOption(
        context, QStringLiteral("importModeDialog"), QStringLiteral("Import options"),
        {{QStringLiteral("importAsCopies"), QChar(0xE14D), QStringLiteral("⧉"), QStringLiteral("Import as copies"),
          QStringLiteral("Keeps existing profiles; creates new IDs")},
         {QStringLiteral("importOverwrite"), QChar(0xE002), QStringLiteral("⚠"), QStringLiteral("Overwrite existing"),
          QStringLiteral("Replaces profiles that share the same ID")}});
    const std::optional<int> chosen = co_await std::move(picking);
    if (!chosen) co_return std::nullopt;
    // Index 1 is the second option above, so reordering the options would swap the two modes.
    co_return *chosen == 1 ? ImportMode::overwrite : ImportMode::copy;
}

// The list is read again whatever the outcome: a failed undo may have left the box changed.
QCoro::Task<ImportSaveOutcome> saveThenReload(std::shared_ptr<PrinterProfileCubit> profiles,
                                              QList<PrinterProfileEntity> planned,
                                              QHash<QString, PrinterProfileEntity> existingById, bool overwrite,
                                              ProgressReporter reporter) {
    // Failed saves come back inside the outcome instead of as exceptions, so the reload below is
    // reached after them as well.
    auto saving = saveImportedProfiles(profiles->repository, std::move(planned), std::move(existingById), overwrite,
                                       std::move(reporter));
    const ImportSaveOutcome outcome = co_await std::move(saving);
    auto loading = profiles->loadProfiles();
    co_await std::move(loading);
    co_return outcome;
}

// Turns an exception of the decoder into none, which the caller reports as corrupted data.
// Problems the decoder can describe travel in the result's own errors and warnings instead.
QCoro::Task<std::optional<ProfileDecodeResult>> decodeProfiles(QByteArray bytes, ProgressReporter reporter) {
    reporter.setMessage(QStringLiteral("Decoding profile data"));
    std::optional<ProfileDecodeResult> result;
    try {
        auto decoding = PrinterProfileSerializer::decode(bytes, [reporter](double p) { reporter.setProgress(p); });
        result = co_await std::move(decoding);
    } catch (const std::exception &) {
        result.reset();
    }
    co_return result;
}

QCoro::Task<> importFromPaste(QWidget *page, std::shared_ptr<PrinterProfileCubit> profiles) {
    QPointer<QWidget> self(page);
    auto asking = askText(page, {.objectName = QStringLiteral("importPasteDialog"),
                                 .title = QStringLiteral("Paste Profile Data"),
                                 .label = QStringLiteral("Profile data"),
                                 .hint = {},
                                 .initialText = {},
                                 .helper = {},
                                 .acceptText = QStringLiteral("Import"),
                                 .multiLine = true,
                                 .accept = [](const QString &typed) { return typed.trimmed(); }});
    const std::optional<QString> text = co_await std::move(asking);
    if (!self || !text) co_return;
    // From here on pasted text takes the same path as a file, including the size limit, which
    // applies to its UTF-8 bytes and not to its characters.
    auto importing = importProfilesFromBytes(page, profiles, text->toUtf8(), QStringLiteral("pasted data"));
    co_await std::move(importing);
}

QCoro::Task<> importFromFile(QWidget *page, std::shared_ptr<PrinterProfileCubit> profiles) {
    QPointer<QWidget> self(page);
    auto folders = platformFolders();
    QString start;
    // No wait has happened yet, so `page` can be used here without testing self.
    try {
        start = downloadsOrDocuments(*folders);
    } catch (const std::exception &) {
        AppMessage::error(page, failureText(std::current_exception()).value_or(QString()));
        co_return;
    }
    auto browsing = browseFolders(page, {.objectName = QStringLiteral("importFileDialog"),
                                         .title = QStringLiteral("Select profile file"),
                                         .startFolder = start,
                                         .fileExtensions = kImportableExtensions,
                                         .folders = folders});
    const std::optional<QString> path = co_await std::move(browsing);
    if (!self || !path) co_return;
    // The file may have been removed between the listing and the choice. Without this test
    // readFileBytes would return an empty array for it, and the decoder would get the blame.
    if (!QFileInfo::exists(*path)) {
        AppMessage::error(page, QStringLiteral("File not found: ") + *path);
        co_return;
    }
    // Checked before reading so that an oversized file is not loaded into memory.
    // importProfilesFromBytes checks again, because pasted data does not pass through here.
    if (const qint64 size = QFileInfo(*path).size(); size > kMaxProfileFileBytes) {
        auto telling = showMessageDialog(page, kImportFailed, profileFileTooLargeText(size));
        co_await std::move(telling);
        co_return;
    }
    auto reading = runProgressDialog<std::optional<QByteArray>>(
        page, QStringLiteral("Reading file\u2026"),
        [path = *path](ProgressReporter reporter) { return readFileBytes(path, std::move(reporter)); });
    const std::optional<QByteArray> bytes = co_await std::move(reading);
    if (!self) co_return;
    // None means the file could not be opened or read. An empty file yields an empty array and
    // goes on to the decoder.
    if (!bytes) {
        AppMessage::error(page, QStringLiteral("Failed to read file: ") + *path);
        co_return;
    }
    auto importing = importProfilesFromBytes(page, profiles, *bytes, QFileInfo(*path).fileName());
    co_await std::move(importing);
}

} // namespace

// Works out what will be saved without saving it. Copies get fresh IDs, unique names and new
// creation times; overwriting keeps the decoded ID, name and creation time. In both modes the
// profiles lose their default mark, so an import does not bring in a second default.
QList<PrinterProfileEntity> planImportedProfiles(const QList<PrinterProfileEntity> &selected,
                                                 const QList<PrinterProfileEntity> &existing, bool overwrite,
                                                 const QDateTime &now) {
    QSet<QString> takenNames;
    QSet<QString> takenIds;
    for (const auto &profile : existing) {
        // Trimmed to match uniqueImportName, which compares trimmed names.
        takenNames.insert(profile.name.trimmed());
        takenIds.insert(profile.id);
    }
    const QString stamp = QString::number(now.toMSecsSinceEpoch() * 1000);
    QList<PrinterProfileEntity> planned;
    for (qsizetype i = 0; i < selected.size(); ++i) {
        const auto &decoded = selected.at(i);
        // The mode applies to the whole selection: a profile whose ID matches nothing existing is
        // still saved under its own ID.
        if (overwrite) {
            planned << decoded.copyWith({.isDefault = false, .updatedAt = now});
            continue;
        }
        // The position keeps IDs of one import apart, since they share one time stamp. At
        // 1700000000000 ms the first two are "1700000000000000_1" and "1700000000000000_2"; if the
        // first is taken, "_1" is appended to it, then "_2", until it is free.
        const QString first = stamp + QLatin1Char('_') + QString::number(i + 1);
        QString id = first;
        for (int n = 1; takenIds.contains(id); ++n) id = first + QLatin1Char('_') + QString::number(n);
        takenIds.insert(id);
        planned << decoded.copyWith({.id = id,
                                     .name = uniqueImportName(decoded.name, takenNames),
                                     .isDefault = false,
                                     .createdAt = now,
                                     .updatedAt = now});
    }
    return planned;
}

// Clears image paths that do not lie inside `imagesFolder` and returns how many were cleared. The
// profiles are changed in place. With an empty folder argument every path that is set and not
// empty goes.
int dropForeignImagePaths(QList<PrinterProfileEntity> &profiles, const QString &imagesFolder) {
    int dropped = 0;
    for (auto &profile : profiles) {
        // A working copy: the template is rebuilt from it below, and only if a path was cleared.
        auto elements = profile.receiptTemplate.elements;
        bool changed = false;
        for (auto &element : elements) {
            if (!element.imagePath || element.imagePath->isEmpty() || liesInside(*element.imagePath, imagesFolder))
                continue;
            element.imagePath.reset();
            changed = true;
            ++dropped;
        }
        if (changed) profile.receiptTemplate = profile.receiptTemplate.copyWith(elements);
    }
    return dropped;
}

QString receiptImagesFolderIn(const QString &documentsFolder) {
    return QDir(documentsFolder).filePath(QStringLiteral("receipt_images"));
}

// An empty result stands for an unknown documents folder. liesInside then accepts nothing, so the
// import goes on without its images instead of failing.
QString receiptImagesFolder() {
    try {
        return receiptImagesFolderIn(platformFolders()->documentsFolder());
    } catch (const std::exception &) {
        return {};
    }
}

// Saves the planned profiles one at a time and, if one fails, undoes those before it. The outcome
// names the profile that failed and its error; listError is set when the first save failed or an
// undo step did. Repository exceptions are caught here and do not reach the caller.
QCoro::Task<ImportSaveOutcome> saveImportedProfiles(std::shared_ptr<PrinterProfileRepository> repository,
                                                    QList<PrinterProfileEntity> planned,
                                                    QHash<QString, PrinterProfileEntity> existingById,
                                                    bool overwrite, ProgressReporter reporter) {
    const qsizetype count = planned.size();
    // Counts the finished saves and, after a failure, is also the index of the profile that
    // failed; hence its place outside the loop.
    qsizetype stored = 0;
    std::exception_ptr failure;
    for (; stored < count; ++stored) {
        reporter.setMessage(planned.at(stored).name);
        // Counts finished profiles: while the third of four is being saved the bar shows 0.5.
        reporter.setProgress(double(stored) / double(count));
        try {
            auto saving = repository->saveProfile(stampedNow(planned.at(stored)));
            co_await std::move(saving);
        } catch (...) {
            // C++ forbids co_await inside a handler, so the exception is kept and the undo, which
            // has to wait, runs after the loop.
            failure = std::current_exception();
            break;
        }
    }
    if (!failure) {
        reporter.setProgress(1.0);
        co_return ImportSaveOutcome{};
    }
    ImportSaveOutcome outcome{false, planned.at(stored).name, errorMessage(failure)};
    // The box is untouched: an ordinary failed save.
    if (stored == 0) outcome.listError = outcome.error;
    // Goes from the last stored profile back to the first and leaves out the failed one: a failure
    // at index 3 undoes 2, 1 and 0. The counter ends at -1, which needs a signed type.
    while (stored-- > 0) {
        const auto &profile = planned.at(stored);
        try {
            // A replaced profile gets its earlier content back; one that was new is deleted. In
            // copy mode the planned IDs are new, so deleting them leaves the existing profiles
            // alone.
            if (overwrite && existingById.contains(profile.id)) {
                auto restoring = repository->saveProfile(stampedNow(existingById.value(profile.id)));
                co_await std::move(restoring);
            } else {
                auto removing = repository->deleteProfile(profile.id);
                co_await std::move(removing);
            }
        } catch (...) {
            // Undo the rest anyway.
            if (!outcome.listError) outcome.listError = errorMessage(std::current_exception());
        }
    }
    co_return outcome;
}

// Runs the shared part of an import, from raw bytes to the final message. `sourceName` appears in
// messages and does not influence decoding. Dismissing a question before the saving starts leaves
// the repository unchanged.
QCoro::Task<> importProfilesFromBytes(QWidget *page, std::shared_ptr<PrinterProfileCubit> profiles, QByteArray bytes,
                                      QString sourceName) {
    QPointer<QWidget> self(page);
    if (bytes.size() > kMaxProfileFileBytes) {
        auto telling = showMessageDialog(page, kImportFailed, profileFileTooLargeText(bytes.size()));
        co_await std::move(telling);
        co_return;
    }
    auto decoding = runProgressDialog<std::optional<ProfileDecodeResult>>(
        page, QStringLiteral("Importing\u2026"),
        [bytes](ProgressReporter reporter) { return decodeProfiles(bytes, std::move(reporter)); });
    const std::optional<ProfileDecodeResult> decoded = co_await std::move(decoding);
    if (!self) co_return;
    // Decoding can come to nothing in three ways, each with its own message: the decoder threw, it
    // reported errors and no profiles, or it found neither. Errors beside at least one readable
    // profile do not stop the import; the first is added to the success message.
    if (!decoded) {
        auto telling = showMessageDialog(page, kImportFailed, QStringLiteral("Invalid or corrupted profile data."));
        co_await std::move(telling);
        co_return;
    }
    if (decoded->hasErrors() && decoded->profiles.isEmpty()) {
        auto telling = showMessageDialog(page, kImportFailed,
                                         decoded->errors.value(0, QStringLiteral("The file is invalid or corrupted.")));
        co_await std::move(telling);
        co_return;
    }
    if (decoded->profiles.isEmpty()) {
        // Nothing readable and no error either (an unclosed element or quote hides the rest).
        auto telling = showMessageDialog(
            page, kImportFailed,
            QStringLiteral("No printer profile was found in %1 (read as %2).").arg(sourceName, label(decoded->format)));
        co_await std::move(telling);
        co_return;
    }
    auto picking = pickProfilesToImport(page, decoded->profiles);
    std::optional<QList<PrinterProfileEntity>> chosen = co_await std::move(picking);
    // Cancelled and nothing ticked end alike, without a message.
    if (!self || !chosen || chosen->isEmpty()) co_return;

    // One snapshot serves the conflict test, the planning and the undo, so the three agree on
    // which profiles existed. It is taken after the selection dialog, when the list may have
    // changed since the start.
    const QList<PrinterProfileEntity> existing = profiles->state().profiles;
    QHash<QString, PrinterProfileEntity> existingById;
    for (const auto &profile : existing) existingById.insert(profile.id, profile);
    const bool conflicts = std::any_of(chosen->begin(), chosen->end(),
                                       [&](const auto &p) { return existingById.contains(p.id); });
    auto choosingMode = pickImportMode(page, conflicts);
    const std::optional<ImportMode> mode = co_await std::move(choosingMode);
    if (!self || !mode) co_return;

    const bool overwrite = *mode == ImportMode::overwrite;
    // Has to come before the planning, which copies the profiles; clearing paths afterwards would
    // not reach the copies.
    const int dropped = dropForeignImagePaths(*chosen, receiptImagesFolder());
    const QList<PrinterProfileEntity> planned = planImportedProfiles(*chosen, existing, overwrite);
    // The lambda holds its own copies, including the shared cubit pointer, so the save does not
    // depend on this page staying open.
    auto saving = runProgressDialog<ImportSaveOutcome>(
        page, QStringLiteral("Saving profiles\u2026"),
        [profiles, planned, existingById, overwrite](ProgressReporter reporter) {
            return saveThenReload(profiles, planned, existingById, overwrite, std::move(reporter));
        });
    const ImportSaveOutcome outcome = co_await std::move(saving);
    // If the page is gone, saving and reloading have still run to their end; just the messages are
    // dropped.
    if (!self) co_return;
    if (outcome.listError) AppMessage::error(page, *outcome.listError);
    if (!outcome.saved) {
        auto telling = showMessageDialog(page, kImportFailed,
                                         QStringLiteral("Saving \"%1\" failed: %2\nThe import was rolled back.")
                                             .arg(outcome.failedProfile, outcome.error));
        co_await std::move(telling);
        co_return;
    }
    const QString formatLabel = label(decoded->format);
    // Passing the strings to one arg() call fills all the markers in a single pass, so a file name
    // that contains "%1" is not taken for a marker. The count becomes a string for the same
    // reason, as that overload takes strings.
    QString message = planned.size() == 1
                          ? QStringLiteral("Imported 1 profile (%1) from %2.").arg(formatLabel, sourceName)
                          : QStringLiteral("Imported %1 profiles (%2) from %3.")
                                .arg(QString::number(planned.size()), formatLabel, sourceName);
    // Errors come before warnings, and just the first note is shown to keep the message short.
    const QStringList notes = decoded->errors + decoded->warnings;
    if (!notes.isEmpty()) message += QStringLiteral("  ") + notes.first();
    if (dropped > 0) message += QStringLiteral("  ") + droppedImagesWarning(dropped);
    AppMessage::success(page, message);
}

QCoro::Task<> showImportDialog(QWidget *page, std::shared_ptr<PrinterProfileCubit> profiles) {
    QPointer<QWidget> self(page);
    auto picking = pickDialogOption(
        page, QStringLiteral("importSourceDialog"), QStringLiteral("Import Profile"),
        {{QStringLiteral("importFromFile"), QChar(0xE2C8), QStringLiteral("📂"), QStringLiteral("Import from file"),
          QStringLiteral("JSON, CSV, XML, YAML, .orp")},
         {QStringLiteral("importFromPaste"), QChar(0xE14F), QStringLiteral("📋"), QStringLiteral("Paste data"),
          QStringLiteral("Import from clipboard/text")}});
    const std::optional<int> chosen = co_await std::move(picking);
    if (!self || !chosen) co_return;
    // Index 0 is the first option above, the file; the other one is the paste dialog.
    if (*chosen == 0) {
        auto importing = importFromFile(page, profiles);
        co_await std::move(importing);
    } else {
        auto importing = importFromPaste(page, profiles);
        co_await std::move(importing);
    }
}

} // namespace pos
