#pragma once

#include "core/platform/app_folders.h"

#include <QDir>
#include <QTemporaryDir>

namespace testing_support {

// Downloads and documents as two folders of a private temporary folder; `hasDownloads` false
// plays a system without a downloads folder.
class TemporaryAppFolders final : public AppFolders {
public:
    TemporaryAppFolders() {
        QDir(root.path()).mkpath(QStringLiteral("Downloads"));
        QDir(root.path()).mkpath(QStringLiteral("Documents"));
    }

    std::optional<QString> downloadsFolder() const override {
        if (!hasDownloads) return std::nullopt;
        return root.filePath(QStringLiteral("Downloads"));
    }
    QString documentsFolder() const override { return root.filePath(QStringLiteral("Documents")); }

    QTemporaryDir root;
    bool hasDownloads = true;
};

} // namespace testing_support
