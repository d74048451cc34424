/*
 * Prints and saves PDF documents on the desktop. printPdf first awaits a printer name, from the
 * supplied chooser or from Qt's dialog, then writes the PDF to a temporary file and runs the lp
 * program on it. sharePdf awaits a path from the file dialogs and writes there. In both, a
 * cancelled choice gives false, while a failure of the work itself throws PlatformFailure.
 */
#include "desktop_print_dialog.h"

#include "core/platform/platform_failure.h"
#include "feature/pos/printing/usb_system.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <qcoro/qcorosignal.h>

#include <stdexcept>

DesktopPrintDialog::DesktopPrintDialog(std::shared_ptr<FileDialogs> files, Options options)
    : files_(std::move(files)), options_(std::move(options)) {}

QCoro::Task<std::optional<QString>> DesktopPrintDialog::choosePrinterWithQt(QString jobName) {
    if (QPrinterInfo::availablePrinterNames().isEmpty()) throw PlatformFailure(QStringLiteral("platform_failure.no_printer"));
    auto printer = std::make_shared<QPrinter>(QPrinterInfo::defaultPrinter());
    printer->setDocName(jobName);
    auto *dialog = new QPrintDialog(printer.get(), QApplication::activeWindow());
    // The dialog keeps a pointer to the printer until it is gone.
    QObject::connect(dialog, &QObject::destroyed, [printer] {});
    dialog->setWindowModality(Qt::WindowModal);
    // Only the printer's name is taken from this dialog, so a choice to print to a file could not
    // be passed on to lp.
    dialog->setOption(QAbstractPrintDialog::PrintToFile, false);
    // The dialog is a child of the active window and may be deleted with it during the wait; that
    // counts as a cancel.
    QPointer<QPrintDialog> guard(dialog);
    // open() returns at once, and the coroutine waits for the finished signal without blocking the
    // event loop.
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    if (!guard) co_return std::nullopt;
    dialog->deleteLater();
    if (result != QDialog::Accepted || printer->printerName().isEmpty()) co_return std::nullopt;
    co_return printer->printerName();
}

// With a supplied chooser the installed printers are not checked, since that chooser decides what
// can be picked.
void DesktopPrintDialog::checkCanPrint() const {
    if (!options_.choosePrinter && QPrinterInfo::availablePrinterNames().isEmpty())
        throw PlatformFailure(QStringLiteral("platform_failure.no_printer"));
}

QCoro::Task<bool> DesktopPrintDialog::printPdf(QByteArray pdf, QString jobName) {
    auto choosing = options_.choosePrinter ? options_.choosePrinter(jobName) : choosePrinterWithQt(jobName);
    const std::optional<QString> printer = co_await std::move(choosing);
    if (!printer) co_return false;

    // CUPS takes the PDF as it is; the file lives until lp has read it.
    QTemporaryFile job(QDir::tempPath() + QStringLiteral("/orvane-print-XXXXXX.pdf"));
    pos::writePrintJob(job, pdf);
    // The "--" ends lp's options, so the path after it is always read as a file.
    auto running = pos::runProgram(options_.lpProgram,
                                   {QStringLiteral("-d"), *printer, QStringLiteral("-t"), jobName,
                                    QStringLiteral("--"), job.fileName()},
                                   options_.lpTimeout);
    const pos::ProgramRun run = co_await std::move(running);
    // Exit code 0 means that lp accepted the job, not that the paper has come out.
    if (run.outcome == pos::ProgramRun::Outcome::finished && run.exitCode == 0) co_return true;
    // The reason is the program's own error output if there is any, then the error of the run, and
    // last the exit code: a silent exit with code 1 reads "exit 1".
    QString why = QString::fromLocal8Bit(run.standardError).trimmed();
    if (why.isEmpty()) why = run.error.isEmpty() ? QStringLiteral("exit %1").arg(run.exitCode) : run.error;
    throw PlatformFailure(QStringLiteral("platform_failure.printing_failed"), {{QStringLiteral("reason"), why}});
}

QCoro::Task<bool> DesktopPrintDialog::sharePdf(QByteArray pdf, QString fileName) {
    auto choosing = files_->saveFile(FileTypeGroup{QStringLiteral("PDF"), {QStringLiteral("pdf")}}, fileName,
                                     QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    const std::optional<QString> path = co_await std::move(choosing);
    if (!path) co_return false;
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed or short
    // write leaves an existing file at that path as it was.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
        throw PlatformFailure(QStringLiteral("platform_failure.cannot_save"),
                              {{QStringLiteral("path"), *path}, {QStringLiteral("reason"), file.errorString()}});
    co_return true;
}
