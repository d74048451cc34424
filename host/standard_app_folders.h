/*
 * Finds the user's folders through QStandardPaths: a downloads folder that is missing on disk
 * comes back as nullopt, while the documents folder is created on demand.
 */
#pragma once

#include "core/platform/app_folders.h"

#include <QDir>
#include <QStandardPaths>

// The folders the desktop names in its user directories (XDG on Linux).
class StandardAppFolders final : public AppFolders {
public:
    std::optional<QString> downloadsFolder() const override {
        const QString path = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        if (path.isEmpty() || !QDir(path).exists()) return std::nullopt;
        return path;
    }
    QString documentsFolder() const override {
        QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (path.isEmpty()) path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // mkpath also creates missing parents and leaves an existing folder as it is.
        QDir().mkpath(path);
        return path;
    }
};
