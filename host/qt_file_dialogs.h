#pragma once

#include "core/platform/file_dialogs.h"

class QFileDialog;

// The open and save dialogs of Qt, shown window-modal over the active window.
class QtFileDialogs final : public FileDialogs {
public:
    QCoro::Task<QStringList> openFiles(FileTypeGroup types, bool multiple) override;
    QCoro::Task<std::optional<QString>> saveFile(FileTypeGroup types, QString suggestedName,
                                                 QString initialDirectory) override;

    // "Images (*.png *.jpg)", or nothing for any file.
    static QString nameFilter(const FileTypeGroup &types);
    // Where pickers of pictures open: the user's Pictures folder, or home without one.
    static QString picturesFolder();

private:
    // The chosen paths once the dialog closes; empty when it was cancelled or went away.
    static QCoro::Task<QStringList> run(QFileDialog *dialog);
};
