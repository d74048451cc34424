#pragma once

#include "core/platform/file_dialogs.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace testing_support {

// A save dialog that records what it was offered and answers from a queue (an empty queue, or a
// none in it: cancelled). `failure` makes the next save throw it; `holding` keeps a save open
// until it is cleared.
class RecordingFileDialogs final : public FileDialogs {
public:
    struct Offer {
        FileTypeGroup types;
        QString suggestedName;
        QString initialDirectory;
    };
    QList<Offer> offers;
    QList<std::optional<QString>> answers;
    std::optional<QString> failure;
    bool holding = false;

    QCoro::Task<QStringList> openFiles(FileTypeGroup, bool) override { co_return {}; }

    QCoro::Task<std::optional<QString>> saveFile(FileTypeGroup types, QString suggestedName,
                                                 QString initialDirectory) override {
        offers.append({types, suggestedName, initialDirectory});
        if (failure) {
            const QString message = *failure;
            failure.reset();
            throw std::runtime_error(message.toStdString());
        }
        while (holding) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (answers.isEmpty()) co_return std::nullopt;
        co_return answers.takeFirst();
    }
};

} // namespace testing_support
