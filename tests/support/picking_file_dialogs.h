#pragma once

#include "core/platform/file_dialogs.h"

#include <QStringList>

namespace testing_support {

// The image picker: answers with the files it was given, one per call (none: cancelled).
class PickingFileDialogs final : public FileDialogs {
public:
    QStringList answers;
    // Answers of pickers that allow several files, taken before `answers`.
    QList<QStringList> batches;
    int opened = 0;
    QCoro::Task<QStringList> openFiles(FileTypeGroup, bool multiple) override {
        ++opened;
        QStringList out;
        if (multiple && !batches.isEmpty()) out = batches.takeFirst();
        else if (!answers.isEmpty()) out << answers.takeFirst();
        co_return out;
    }
    QCoro::Task<std::optional<QString>> saveFile(FileTypeGroup, QString, QString) override { co_return std::nullopt; }
};

} // namespace testing_support
