/*
 * Checks how a report is written to disk and how its destination is picked. The writer tests use
 * real temporary folders and look for a message on failure and for untouched earlier content. The
 * location tests put recording dialogs and in-memory preferences into the process-wide
 * PluginRegistry, where the resolver finds them; a test scripts the dialog's answer, then reads
 * back the returned path, the recorded offer and the stored last_export_dir. Because the registry
 * outlives a test, the fixture puts the previous entries back.
 */
#include "export_fixtures.h"

#include "core/platform/plugin_registry.h"
#include "feature/reports/data/services/report_export_location_service.h"
#include "feature/reports/data/services/report_file_writer.h"
#include "support/async.h"
#include "support/in_memory_preferences.h"
#include "support/recording_file_dialogs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace export_location_test {

using reports::ReportExportLocationService;
using reports::ReportFileWriter;
using testing_support::await;

const QString kCsvMime = QStringLiteral("text/csv");

// ASSERT_TRUE returns from this helper alone: a failed open marks the test as failed, but the
// caller runs on. The QFile closes on return, so the bytes are flushed before the caller's next
// statement.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The message of the write's failure; empty when it did not fail.
QString failureOf(const QString &path, const QByteArray &bytes) {
    // A failed write comes out of await as an exception. Anything that is not a std::exception
    // passes through and fails the test.
    try {
        await(ReportFileWriter::writeBytes(path, bytes, kCsvMime));
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

TEST(ReportFileWriterTest, ReplacesTheWholeFileAndAddsNoByteOrderMark) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    // The old content is longer than the new: 64 bytes against 21 (six Khmer code points of three
    // bytes, then three ASCII characters). A write that did not truncate would leave x's at the
    // end.
    writeFile(path, QByteArray(64, 'x'));
    await(ReportFileWriter::writeString(path, QStringLiteral("កាហ្វេ,1\n"), kCsvMime));
    EXPECT_EQ(export_fixtures::fileBytes(path), QStringLiteral("កាហ្វេ,1\n").toUtf8());
    // Hidden entries are listed too, so a temporary file left beside the target would show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.csv")});
}

TEST(ReportFileWriterTest, AFailedWriteKeepsTheEarlierFileAndLeavesNothingBehind) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("exports"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("report.csv"));
    writeFile(path, "earlier");

    // A disk that fills up part way: the process may write no more than 1 KiB to a file.
    struct rlimit previous {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Passing the size limit raises SIGXFSZ, whose default action ends the process. With the
    // signal ignored, the write fails with an error instead, so this has to come before the limit
    // is set.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
    // Only the soft limit goes down. An unprivileged process cannot raise a lowered hard limit, so
    // the old value could not be restored.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // 64 KiB against a limit of 1 KiB fails part way. No assertion stands between setting the
    // limit and restoring it, because an early return would leave later tests in this process
    // capped.
    const QString failure = failureOf(path, QByteArray(64 * 1024, 'y'));
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(failure.startsWith(path + QStringLiteral(": "))) << failure.toStdString();
    EXPECT_GT(failure.size(), path.size() + 2);  // the file system's own words follow
    EXPECT_EQ(export_fixtures::fileBytes(path), QByteArray("earlier"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report.csv")});
}

TEST(ReportFileWriterTest, RefusesADirectoryAndAMissingFolder) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("taken"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The folder holds a file so that a writer which replaced or emptied the directory would be
    // noticed.
    writeFile(QDir(folder).filePath(QStringLiteral("inside.txt")), "kept");

    EXPECT_FALSE(failureOf(folder, "bytes").isEmpty());
    EXPECT_EQ(export_fixtures::fileBytes(QDir(folder).filePath(QStringLiteral("inside.txt"))), QByteArray("kept"));
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/report.csv"));
    EXPECT_FALSE(failureOf(missing, "bytes").isEmpty());
    EXPECT_FALSE(QFile::exists(missing));
    // Looks at both refusals at once: no temporary file beside the folder, and no part of
    // no/such/folder created on the way.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("taken")});
}

TEST(ReportFileWriterTest, AReadOnlyFolderKeepsTheEarlierFile) {
    // Permission bits do not stop root, so the write would succeed and the test would prove
    // nothing.
    if (geteuid() == 0) GTEST_SKIP() << "the super-user writes into read-only folders";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.csv"));
    writeFile(path, "earlier");
    // Without write permission no entry can be added or renamed in the folder. The file itself
    // stays writable, so the expected failure also shows that the writer does not fall back on
    // overwriting it in place.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    const QString failure = failureOf(path, "later");
    // Must be undone before dir is destroyed, since QTemporaryDir then deletes its contents.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_EQ(export_fixtures::fileBytes(path), QByteArray("earlier"));
}

class ExportLocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The old entries have to be read before set replaces them; TearDown hands the same
        // pointers back.
        previousDialogs_ = PluginRegistry::instance().find<FileDialogs>();
        previousPreferences_ = PluginRegistry::instance().find<Preferences>();
        PluginRegistry::instance().set<FileDialogs>(dialogs);
        PluginRegistry::instance().set<Preferences>(preferences);
    }
    void TearDown() override {
        PluginRegistry::instance().set<FileDialogs>(previousDialogs_);
        PluginRegistry::instance().set<Preferences>(previousPreferences_);
    }
    // Replaces the scripted answers with this one and runs the resolver to its end. A nullopt
    // answer is a cancelled dialog; an empty QString is an answer with an empty path.
    std::optional<QString> resolve(const QString &extension, std::optional<QString> answer,
                                   std::optional<QString> mime = std::nullopt) {
        dialogs->answers = {answer};
        return await(ReportExportLocationService::resolveExportPath(QStringLiteral("sales_report"), extension, mime));
    }

    std::shared_ptr<testing_support::RecordingFileDialogs> dialogs =
        std::make_shared<testing_support::RecordingFileDialogs>();
    std::shared_ptr<testing_support::InMemoryPreferences> preferences =
        std::make_shared<testing_support::InMemoryPreferences>();

private:
    std::shared_ptr<FileDialogs> previousDialogs_;
    std::shared_ptr<Preferences> previousPreferences_;
};

TEST_F(ExportLocationTest, TheChosenPathGetsItsExtensionAndItsFolderIsRemembered) {
    // March.PDF already ends in pdf whatever its case and stays as it is; a.csv.bak does not end
    // in csv and gains it; the dot of ".csv" is not doubled; "bare" names no folder, so none is
    // remembered.
    const struct {
        QString extension;
        std::optional<QString> answer;
        std::optional<QString> path;
        std::optional<QString> remembered;
    } cases[] = {
        {QStringLiteral("pdf"), QStringLiteral("/data/out/march"), QStringLiteral("/data/out/march.pdf"), QStringLiteral("/data/out")},
        {QStringLiteral("pdf"), QStringLiteral("/data/out/March.PDF"), QStringLiteral("/data/out/March.PDF"), QStringLiteral("/data/out")},
        {QStringLiteral(".csv"), QStringLiteral("/data/csv/a"), QStringLiteral("/data/csv/a.csv"), QStringLiteral("/data/csv")},
        {QStringLiteral("csv"), QStringLiteral("/data/csv/a.csv.bak"), QStringLiteral("/data/csv/a.csv.bak.csv"), QStringLiteral("/data/csv")},
        {QStringLiteral("csv"), QStringLiteral("bare"), QStringLiteral("bare.csv"), std::nullopt},
        {QStringLiteral("csv"), std::nullopt, std::nullopt, std::nullopt},  // cancelled
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer.value_or(QStringLiteral("<cancelled>")).toStdString());
        // Without this, the folder stored by the a.csv.bak case would still be there when "bare"
        // expects none.
        preferences->values.clear();
        EXPECT_EQ(resolve(c.extension, c.answer), c.path);
        EXPECT_EQ(preferences->getString(QStringLiteral("last_export_dir")), c.remembered);
    }
}

TEST_F(ExportLocationTest, AnEmptyPathIsTheSuggestedNameAndLeavesTheFolderAlone) {
    preferences->values.insert(QStringLiteral("last_export_dir"), QStringLiteral("/data/earlier"));
    const auto path = resolve(QStringLiteral("xlsx"), QString());
    ASSERT_TRUE(path);
    // The name carries a time stamp, so it is compared with the one offered, not built again.
    EXPECT_EQ(*path, dialogs->offers.last().suggestedName);
    EXPECT_EQ(preferences->values.value(QStringLiteral("last_export_dir")), QStringLiteral("/data/earlier"));
}

TEST_F(ExportLocationTest, TheSaveDialogIsOfferedOneTypeGroupTheNameAndTheLastFolder) {
    // This save is what stores /data/books for the second offer, so the order of the two calls
    // matters. The leading dot must vanish from both the label and the extension list.
    resolve(QStringLiteral(".xlsx"), QStringLiteral("/data/books/first"),
            ReportExportLocationService::mimeTypeForExtension(QStringLiteral("xlsx")));
    resolve(QStringLiteral("pdf"), std::nullopt);
    ASSERT_EQ(dialogs->offers.size(), 2);
    const auto &first = dialogs->offers[0];
    EXPECT_EQ(first.types.label, QStringLiteral("XLSX"));
    EXPECT_EQ(first.types.extensions, QStringList{QStringLiteral("xlsx")});
    EXPECT_EQ(first.types.mimeTypes,
              QStringList{QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")});
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^sales_report_\\d{8}_\\d{6}\\.xlsx$")).match(first.suggestedName).hasMatch())
        << first.suggestedName.toStdString();
    EXPECT_EQ(first.initialDirectory, QString());
    // The next export starts where the last one was saved; without a MIME type the group has none.
    const auto &second = dialogs->offers[1];
    EXPECT_EQ(second.initialDirectory, QStringLiteral("/data/books"));
    EXPECT_EQ(second.types.label, QStringLiteral("PDF"));
    EXPECT_TRUE(second.types.mimeTypes.isEmpty());
}

TEST_F(ExportLocationTest, ASaveDialogFailureReachesTheCaller) {
    dialogs->failure = QStringLiteral("portal gone");
    // The exception has to come through await unchanged in type, and before a folder is stored.
    EXPECT_THROW(resolve(QStringLiteral("csv"), QStringLiteral("/data/a")), std::runtime_error);
    EXPECT_FALSE(preferences->contains(QStringLiteral("last_export_dir")));
}

TEST(ExportMimeTypesTest, ByLowerCasedExtension) {
    EXPECT_EQ(ReportExportLocationService::mimeTypeForExtension(QStringLiteral("CSV")), QStringLiteral("text/csv"));
    EXPECT_EQ(ReportExportLocationService::mimeTypeForExtension(QStringLiteral("pdf")), QStringLiteral("application/pdf"));
    EXPECT_EQ(ReportExportLocationService::mimeTypeForExtension(QStringLiteral("Xlsx")),
              QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
    EXPECT_EQ(ReportExportLocationService::mimeTypeForExtension(QStringLiteral("docx")), std::nullopt);
    // A single dot shows that the one in ".csv" is not added to another.
    EXPECT_EQ(ReportExportLocationService::suggestedFileName(QStringLiteral("a"), QStringLiteral(".csv")).count(u'.'), 1);
}

} // namespace export_location_test
