#pragma once

#include "core/platform/file_dialogs.h"
#include "core/platform/print_dialog.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Documents go to a CUPS printer the user picks, through `lp`; sharing saves the file where the
// user chooses, since the desktop has no share sheet.
class DesktopPrintDialog final : public PrintDialog {
public:
    // nullopt when the user cancelled the choice.
    using ChoosePrinter = std::function<QCoro::Task<std::optional<QString>>(QString jobName)>;

    struct Options {
        QString lpProgram = QStringLiteral("lp");
        std::chrono::milliseconds lpTimeout{30000};
        ChoosePrinter choosePrinter;  // Qt's print dialog when empty
    };

    DesktopPrintDialog(std::shared_ptr<FileDialogs> files, Options options);

    QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName) override;
    QCoro::Task<bool> sharePdf(QByteArray pdf, QString fileName) override;
    void checkCanPrint() const override;

    // Qt's print dialog over the installed printers; throws when there are none.
    static QCoro::Task<std::optional<QString>> choosePrinterWithQt(QString jobName);

private:
    std::shared_ptr<FileDialogs> files_;
    Options options_;
};
