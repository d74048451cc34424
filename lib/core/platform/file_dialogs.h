#pragma once

#include "core/platform/platform_unavailable.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

// A group of file types offered by a dialog, e.g. {"Excel", {"xlsx"}}.
struct FileTypeGroup {
    FileTypeGroup() = default;
    // A constructor, not an aggregate, so groups written without MIME types stay warning-free.
    FileTypeGroup(QString label, QStringList extensions, QStringList mimeTypes = {})
        : label(std::move(label)), extensions(std::move(extensions)), mimeTypes(std::move(mimeTypes)) {}

    QString label;
    QStringList extensions;  // without the dot; empty = any file
    QStringList mimeTypes;   // their patterns join the extensions'
};

// The system's open and save dialogs (also the image and video pickers).
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The chosen paths; empty when cancelled.
    virtual QCoro::Task<QStringList> openFiles(FileTypeGroup types, bool multiple) = 0;
    // The chosen path; nullopt when cancelled.
    virtual QCoro::Task<std::optional<QString>> saveFile(FileTypeGroup types, QString suggestedName,
                                                         QString initialDirectory) = 0;
};

class UnavailableFileDialogs final : public FileDialogs {
public:
    QCoro::Task<QStringList> openFiles(FileTypeGroup, bool) override {
        throw PlatformUnavailable(QStringLiteral("platform_unavailable.file_dialogs"));
        co_return {};
    }
    QCoro::Task<std::optional<QString>> saveFile(FileTypeGroup, QString, QString) override {
        throw PlatformUnavailable(QStringLiteral("platform_unavailable.file_dialogs"));
        co_return std::nullopt;
    }
};
