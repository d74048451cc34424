/*
 * Tests printing and sharing of a PDF, and the Qt file dialogs behind them, without a printer or a
 * user. The printing tests wrap DesktopPrintDialog around a shell script in place of lp and a file
 * chooser with scripted answers, then compare what the two recorded with what was asked. The later
 * tests use a real QFileDialog: the task is started and held, the dialog it shows is found among
 * the top-level widgets and accepted or rejected, and then the task is awaited. Script, records
 * and saved files share one temporary folder, so the order of runs inside a test matters.
 */
#include "desktop_print_dialog.h"
#include "qt_file_dialogs.h"

#include "support/async.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using testing_support::await;
using testing_support::waitUntil;

namespace {

// Answers the save dialog with a fixed path, or cancels it.
class ScriptedFileDialogs final : public FileDialogs {
public:
    // Empty stands for a cancelled dialog. A test may change it between calls, since it is read
    // when saveFile runs.
    std::optional<QString> answer;
    QString suggested;
    FileTypeGroup types;

    QCoro::Task<QStringList> openFiles(FileTypeGroup, bool) override { co_return {}; }
    QCoro::Task<std::optional<QString>> saveFile(FileTypeGroup t, QString suggestedName, QString) override {
        types = t;
        suggested = suggestedName;
        co_return answer;
    }
};

class DesktopPrinting : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no script is written to an invalid
    // folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // An lp that records its arguments and a copy of the job, then ends with `tail`.
    QString fakeLp(const QString &tail = QStringLiteral("exit 0\n")) const {
        // Each call rewrites the same `lp`, so the last tail given applies to all dialogs of the
        // test. The shell loop leaves the last argument, the job file, in `$last`. Arguments and
        // job are recorded before the tail runs, so a failing lp leaves its records too.
        const QString path = dir.filePath(QStringLiteral("lp"));
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1/lp.args'\n"
                                    "for last; do :; done\ncp \"$last\" '%1/lp.job'\n")
                         .arg(dir.path())
                         .toUtf8() +
                     tail.toUtf8());
        // The file must be flushed and closed before it is run: Linux refuses to execute a file
        // that is still open for writing.
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

    // Builds a dialog whose printer choice is already made; no printer means the user cancelled.
    // The callback writes to `askedJob` through `this`, so the dialog must not be used after the
    // fixture is gone.
    DesktopPrintDialog dialog(std::optional<QString> printer, QString lp) {
        DesktopPrintDialog::Options options;
        options.lpProgram = std::move(lp);
        options.choosePrinter = [this, printer](QString jobName) -> QCoro::Task<std::optional<QString>> {
            askedJob = jobName;
            co_return printer;
        };
        return DesktopPrintDialog(files, options);
    }

    // A file that cannot be opened reads as empty, the same as an empty file. Checks that lp did
    // not run therefore ask QFile::exists instead.
    QByteArray read(const QString &name) const {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    // Shared with the dialogs under test, so a test can set the answer and look at the request
    // after handing it over.
    std::shared_ptr<ScriptedFileDialogs> files = std::make_shared<ScriptedFileDialogs>();
    QString askedJob;
    // The length is given because the data holds a zero byte, at which a plain C string would end
    // after 9 bytes. The zero and the 0xff byte show up a path that treats the PDF as text.
    const QByteArray pdf = QByteArray("%PDF-1.4\n\x00\xff receipt\n%%EOF\n", 26);
};

TEST_F(DesktopPrinting, TheChosenPrinterGetsThePdfThroughLpAndTheJobFileGoes) {
    auto printing = dialog(QStringLiteral("Front_Desk"), fakeLp());
    EXPECT_TRUE(await(printing.printPdf(pdf, QStringLiteral("Receipt R-0001"))));
    EXPECT_EQ(askedJob, QStringLiteral("Receipt R-0001"));
    // The script ends each argument with a newline, so the text ends in an empty part. Skipping it
    // leaves the six arguments: `-d`, printer, `-t`, title, `--` and the job file.
    const QStringList args = QString::fromUtf8(read(QStringLiteral("lp.args"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(args.size(), 6);
    EXPECT_EQ(args.mid(0, 5), (QStringList{QStringLiteral("-d"), QStringLiteral("Front_Desk"), QStringLiteral("-t"),
                                           QStringLiteral("Receipt R-0001"), QStringLiteral("--")}));
    EXPECT_TRUE(args[5].endsWith(QStringLiteral(".pdf")));
    EXPECT_EQ(read(QStringLiteral("lp.job")), pdf);
    // The sixth argument is the path lp was given. The script's copy proves that the file was
    // there during the run, and this proves that it is gone afterwards.
    EXPECT_FALSE(QFile::exists(args[5]));
}

TEST_F(DesktopPrinting, ACancelledChoicePrintsNothingAndAFailingLpSaysWhy) {
    EXPECT_FALSE(await(dialog(std::nullopt, fakeLp()).printPdf(pdf, QStringLiteral("Receipt"))));
    // Has to be checked before the next run, because the refusing lp below writes `lp.args` into
    // the same folder.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("lp.args"))));

    auto refusing = dialog(QStringLiteral("Gone"), fakeLp(QStringLiteral("echo 'lp: The printer or class does not exist.' >&2\nexit 1\n")));
    try {
        await(refusing.printPdf(pdf, QStringLiteral("Receipt")));
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error &e) {
        // The script's message arrives on stderr with a newline from `echo`; the exception carries
        // it after the prefix and without that newline.
        EXPECT_STREQ(e.what(), "Printing failed: lp: The printer or class does not exist.");
    }
    // Here the program cannot even be started, so there is no stderr to quote and just the
    // exception type is checked.
    auto missing = dialog(QStringLiteral("Front_Desk"), dir.filePath(QStringLiteral("no-lp-here")));
    EXPECT_THROW(await(missing.printPdf(pdf, QStringLiteral("Receipt"))), std::runtime_error);
}

TEST_F(DesktopPrinting, SharingSavesThePdfWhereTheUserChooses) {
    auto printing = dialog(std::nullopt, fakeLp());
    files->answer = dir.filePath(QStringLiteral("receipt.pdf"));
    EXPECT_TRUE(await(printing.sharePdf(pdf, QStringLiteral("receipt_R-0001.pdf"))));
    EXPECT_EQ(files->suggested, QStringLiteral("receipt_R-0001.pdf"));
    EXPECT_EQ(files->types.extensions, QStringList{QStringLiteral("pdf")});
    EXPECT_EQ(read(QStringLiteral("receipt.pdf")), pdf);

    // Cancelling is an ordinary outcome and gives false, while the write into a folder that does
    // not exist, below, throws.
    files->answer.reset();
    EXPECT_FALSE(await(printing.sharePdf(pdf, QStringLiteral("other.pdf"))));

    files->answer = dir.filePath(QStringLiteral("missing-folder/receipt.pdf"));
    EXPECT_THROW(await(printing.sharePdf(pdf, QStringLiteral("receipt.pdf"))), std::runtime_error);
}

// ---- Qt's file dialogs, answered as a user would -----------------------------------------

QFileDialog *openDialog() {
    // Stays null when no file dialog becomes visible before waitUntil gives up, so callers assert
    // the result before using it.
    QFileDialog *found = nullptr;
    waitUntil([&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible()) found = dialog;
        return found != nullptr;
    });
    return found;
}

TEST(QtFileDialogsTest, SaveOffersTheSuggestedNameAndReturnsTheChosenPath) {
    QTemporaryDir dir;
    QtFileDialogs dialogs;
    // The task is kept, not awaited, because it cannot finish until the test has answered the
    // dialog.
    auto saving = dialogs.saveFile(FileTypeGroup{QStringLiteral("PDF"), {QStringLiteral("pdf")}},
                                   QStringLiteral("receipt.pdf"), dir.path());
    QFileDialog *dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("PDF (*.pdf)")});
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
    // QFileDialog::accept is protected, while QDialog::accept is public. The call is virtual, so
    // it still runs the file dialog's own version.
    static_cast<QDialog *>(dialog)->accept();  // as the Save button does
    const auto chosen = await(std::move(saving));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(QFileInfo(*chosen).fileName(), QStringLiteral("receipt.pdf"));
}

TEST(QtFileDialogsTest, OpenReturnsNothingWhenCancelled) {
    QtFileDialogs dialogs;
    auto opening = dialogs.openFiles(FileTypeGroup{QStringLiteral("Images"), {QStringLiteral("png"), QStringLiteral("jpg")}}, true);
    QFileDialog *dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Images (*.png *.jpg)")});
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(QtFileDialogs::picturesFolder()).canonicalPath());
    // A QFileDialog that is given no folder starts in the working directory, so this shows that
    // the pictures folder was really set.
    EXPECT_NE(QDir(dialog->directory()).canonicalPath(), QDir::current().canonicalPath());
    dialog->reject();
    EXPECT_TRUE(await(std::move(opening)).isEmpty());
    // A group with neither extensions nor MIME types gives no filter at all, rather than a label
    // with an empty pattern list.
    EXPECT_EQ(QtFileDialogs::nameFilter(FileTypeGroup{QStringLiteral("Any"), {}}), QString());
    // MIME types add their own patterns, once each, to the group's label.
    EXPECT_EQ(QtFileDialogs::nameFilter(FileTypeGroup{QStringLiteral("CSV"), {QStringLiteral("csv")}, {QStringLiteral("text/csv")}}),
              QStringLiteral("CSV (*.csv)"));
    EXPECT_EQ(QtFileDialogs::nameFilter(FileTypeGroup{QStringLiteral("PDF"), {}, {QStringLiteral("application/pdf")}}),
              QStringLiteral("PDF (*.pdf)"));
}

} // namespace
