#pragma once

#include "core/platform/platform_failure.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/print_dialog.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace order_testing {

// The system print dialog, answering as told and keeping what it was handed.
class RecordingPrintDialog final : public PrintDialog {
public:
    bool answer = true;
    bool noPrinter = false;  // as on a computer with no printer set up
    QList<QByteArray> printed;
    QStringList jobNames;

    void checkCanPrint() const override {
        if (noPrinter) throw PlatformFailure(QStringLiteral("platform_failure.no_printer"));
    }

    QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName) override {
        printed << pdf;
        jobNames << jobName;
        const bool reply = answer;
        co_return reply;
    }
    QCoro::Task<bool> sharePdf(QByteArray, QString) override { co_return false; }
};

// The save dialog, choosing the path it was told (none: the user cancels).
class ChoosingFileDialogs final : public FileDialogs {
public:
    std::optional<QString> choice;
    QStringList suggestedNames;
    QList<FileTypeGroup> offeredTypes;

    QCoro::Task<QStringList> openFiles(FileTypeGroup, bool) override { co_return {}; }
    QCoro::Task<std::optional<QString>> saveFile(FileTypeGroup types, QString suggestedName, QString) override {
        offeredTypes << types;
        suggestedNames << suggestedName;
        // A copy: GCC 12 moves a member named in co_return.
        std::optional<QString> answer = choice;
        co_return answer;
    }
};

} // namespace order_testing
