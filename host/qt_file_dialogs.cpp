/*
 * Shows Qt's open and save dialogs without blocking the event loop. openFiles() and saveFile()
 * each build a dialog through newDialog(), set its filter and folder, and pass it to run(), which
 * suspends until it closes, reads the choice and disposes of the dialog. A cancelled dialog comes
 * back from run() as an empty list, which saveFile() turns into nullopt.
 */
#include "qt_file_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMimeDatabase>
#include <QPointer>
#include <QStandardPaths>

#include <qcoro/qcorosignal.h>

namespace {

// The active window can still be a dialog that was just closed and is about to be deleted; a
// dialog parented to it would die with it and never report a choice.
QWidget *dialogParent() {
    QWidget *active = QApplication::activeWindow();
    if (active && active->isVisible() && !qobject_cast<QDialog *>(active)) return active;
    // Any other visible top-level widget that is no dialog will do; without one the dialog gets no
    // parent.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && !widget->parentWidget() && !qobject_cast<QDialog *>(widget)) return widget;
    return nullptr;
}

// The dialog must be passed on to run(), which deletes it after it closes; without a parent
// nothing else would.
QFileDialog *newDialog(const QString &caption) {
    auto *dialog = new QFileDialog(dialogParent(), caption);
    dialog->setWindowModality(Qt::WindowModal);
    return dialog;
}

// True only when each extension and MIME type named is an image: png and jpg give true, png and
// pdf give false. A group that names nothing accepts any file, so it gives false.
bool offersOnlyImages(const FileTypeGroup &types) {
    if (types.extensions.isEmpty() && types.mimeTypes.isEmpty()) return false;
    const QMimeDatabase mimes;
    // MatchExtension looks at the name alone, so the made-up file "x.png" need not exist to give
    // image/png.
    for (const QString &extension : types.extensions)
        if (!mimes.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension)
                 .name()
                 .startsWith(QLatin1String("image/")))
            return false;
    for (const QString &name : types.mimeTypes)
        if (!name.startsWith(QLatin1String("image/"))) return false;
    return true;
}

} // namespace

QString QtFileDialogs::picturesFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QDir(pictures).exists() ? pictures : QDir::homePath();
}

QString QtFileDialogs::nameFilter(const FileTypeGroup &types) {
    QStringList patterns;
    // Extensions are expected without their dot: "png" becomes "*.png".
    for (const QString &extension : types.extensions) patterns << QStringLiteral("*.") + extension;
    // Qt's MIME filters would replace the group's own label, so the types lend their patterns.
    const QMimeDatabase mimes;
    for (const QString &name : types.mimeTypes) {
        const QMimeType type = mimes.mimeTypeForName(name);
        // A MIME name the database does not know adds no pattern. Patterns already there are not
        // repeated: "jpg" together with image/jpeg lists "*.jpg" once.
        if (!type.isValid()) continue;
        for (const QString &pattern : type.globPatterns())
            if (!patterns.contains(pattern)) patterns << pattern;
    }
    // The callers set no filter for an empty string, so the dialog then shows files of any type.
    if (patterns.isEmpty()) return QString();
    const QString label = types.label.isEmpty() ? QStringLiteral("Files") : types.label;
    return label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QCoro::Task<QStringList> QtFileDialogs::run(QFileDialog *dialog) {
    // The dialog dies with its parent window if that is closed meanwhile. The guard is then null,
    // and the raw pointer must not be touched after the wait.
    QPointer<QFileDialog> guard(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    if (!guard) co_return {};
    const QStringList chosen = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
    // The choice is read before this. Deletion is deferred because the coroutine can resume from
    // within the dialog's own finished signal.
    dialog->deleteLater();
    co_return chosen;
}

QCoro::Task<QStringList> QtFileDialogs::openFiles(FileTypeGroup types, bool multiple) {
    QFileDialog *dialog = newDialog(multiple ? QStringLiteral("Choose files") : QStringLiteral("Choose a file"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (const QString filter = nameFilter(types); !filter.isEmpty()) dialog->setNameFilter(filter);
    // A picture is looked for where people keep them, never in the program's working folder.
    if (offersOnlyImages(types)) dialog->setDirectory(picturesFolder());
    auto running = run(dialog);
    co_return co_await std::move(running);
}

QCoro::Task<std::optional<QString>> QtFileDialogs::saveFile(FileTypeGroup types, QString suggestedName,
                                                            QString initialDirectory) {
    QFileDialog *dialog = newDialog(QStringLiteral("Save as"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (const QString filter = nameFilter(types); !filter.isEmpty()) dialog->setNameFilter(filter);
    // Completes a name typed without an extension: with "pdf" first in the list, "report" is
    // returned as "report.pdf".
    if (!types.extensions.isEmpty()) dialog->setDefaultSuffix(types.extensions.first());
    const QString directory = initialDirectory.isEmpty()
                                  ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                  : initialDirectory;
    // The folder is set before the name is selected, so the suggested file is proposed inside it.
    dialog->setDirectory(directory);
    if (!suggestedName.isEmpty()) dialog->selectFile(suggestedName);
    auto running = run(dialog);
    const QStringList chosen = co_await std::move(running);
    // Covers both a cancelled dialog and one that went away with its parent.
    if (chosen.isEmpty()) co_return std::nullopt;
    co_return chosen.first();
}
