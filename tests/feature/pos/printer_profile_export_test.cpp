/*
 * Tests the file side of exporting and importing printer profiles: naming an export, writing it
 * with rollback, previewing it, browsing folders and reading a file in chunks. The file tests work
 * on real files in temporary folders, set up and inspected with the small helpers at the top.
 * Previews are fed either by the serializer or by bytes built by hand where the exact count
 * matters.
 */
#include "core/errors/app_exception.h"
#include "feature/pos/presentation/printer_settings/profile_files.h"
#include "feature/pos/printing/printer_profile_serializer.h"
#include "support/async.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

using namespace pos;

namespace {

PrinterProfileEntity exportNamed(const QString &name) {
    PrinterProfileEntity p;
    p.id = QStringLiteral("1700000000000000-7");
    p.name = name;
    return p;
}

QByteArray exportRead(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Replaces existing content, and the QFile destructor flushes it, so the bytes are written out on
// return.
void exportWrite(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Hidden and system entries are listed too: a leftover temporary that links to a device is no
// regular file and would be missed with QDir::Files alone.
QStringList exportFolderEntries(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(ProfileExportNames, SuggestedAndTypedNamesFollowTheFileRules) {
    const QString id = QStringLiteral("1700000000000000-7");
    struct Suggested {
        const char *name;
        ProfileExportFormat format;
        QString expected;
    };
    // The name is lowercased and a run of other characters becomes one underscore: the space and
    // the # before the 2 give a single one. Where nothing usable is left, as for the Khmer name,
    // the part is dropped together with its underscore and the id follows the prefix directly.
    const QList<Suggested> suggested{
        {"Front Counter #2", ProfileExportFormat::csv, QStringLiteral("printer_profile_front_counter_2_") + id + ".csv"},
        {"ម៉ាស៊ីនបោះពុម្ព", ProfileExportFormat::json, QStringLiteral("printer_profile_") + id + ".json"},
        {"  ##  ", ProfileExportFormat::binary, QStringLiteral("printer_profile_") + id + ".orp"},
        {"Bar__Two", ProfileExportFormat::yaml, QStringLiteral("printer_profile_bar_two_") + id + ".yaml"},
    };
    for (const auto &c : suggested)
        EXPECT_EQ(defaultExportFileName(exportNamed(QString::fromUtf8(c.name)), c.format), c.expected) << c.name;

    struct Typed {
        const char *typed;
        const char *extension;
        const char *expected;
    };
    // Here each forbidden character gets its own underscore, so the seven between x and y give
    // seven. The extension is added unless the name already ends in it, whatever the case, and a
    // blank name gives an empty string and not a bare .json.
    const QList<Typed> typed{
        {"a/b:c", "yaml", "a_b_c.yaml"},   {"a.txt", "json", "a.txt.json"}, {"A.JSON", "json", "A.JSON"},
        {"  report ", "json", "report.json"}, {"x*?\"<>|\\y", "csv", "x_______y.csv"}, {"profile.YAML", "yaml", "profile.YAML"},
        {"   ", "json", ""},
    };
    for (const auto &c : typed)
        EXPECT_EQ(exportFileNameFromInput(QString::fromUtf8(c.typed), QString::fromLatin1(c.extension)),
                  QString::fromUtf8(c.expected))
            << c.typed;
}

TEST(ProfileExportWrite, AGoodOverwriteLeavesNoBackupAndAFailedOneBringsTheOldFileBack) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("a.json"));

    writeFileWithRollback(target, "first");
    EXPECT_EQ(exportRead(target), QByteArray("first"));
    writeFileWithRollback(target, "second");
    EXPECT_EQ(exportRead(target), QByteArray("second"));
    EXPECT_EQ(exportFolderEntries(dir.path()), QStringList{QStringLiteral("a.json")});

    // The temporary file leads to a device that is always full: the write's flush fails.
    if (!QFileInfo::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full here";
    // This depends on the temporary name being the target plus .tmp; under another name the write
    // would succeed and nothing would be thrown.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), target + QStringLiteral(".tmp")));
    EXPECT_THROW(writeFileWithRollback(target, QByteArray(8192, 'x')), AppException);
    EXPECT_EQ(exportRead(target), QByteArray("second"));
    EXPECT_EQ(exportFolderEntries(dir.path()), QStringList{QStringLiteral("a.json")});
}

TEST(ProfileExportWrite, AMissingFolderIsNamedAndNothingIsWritten) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("gone"));
    try {
        writeFileWithRollback(folder + QStringLiteral("/a.json"), "x");
        FAIL() << "no failure";
    } catch (const AppException &e) {
        EXPECT_EQ(e.message, QStringLiteral("Directory not found: ") + folder);
    }
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(ProfileExportPreview, TextIsUtf8CutBeforeASplitCharacterAndBinaryShowsItsCrc) {
    // Khmer letters are three bytes each: after 2 ASCII bytes, byte 1200 falls inside one.
    const QString khmer = QString::fromUtf8("ក").repeated(500);
    const QByteArray bytes = QByteArray("ab") + khmer.toUtf8();
    // The limit is 1200 bytes. Two ASCII bytes leave 1198, which is 399 letters of three bytes and
    // one byte over, so the preview stops after 1199 bytes.
    const QString preview = exportPreviewText({bytes, 0, {}}, ProfileExportFormat::json);
    EXPECT_EQ(preview, QStringLiteral("ab") + QString::fromUtf8("ក").repeated(399));
    EXPECT_FALSE(preview.contains(QChar(0xFFFD)));
    // 3 + 399 * 3 is exactly 1200 bytes, so nothing is cut.
    EXPECT_EQ(exportPreviewText({QByteArray("abc") + khmer.left(399).toUtf8(), 0, {}}, ProfileExportFormat::yaml),
              QStringLiteral("abc") + QString::fromUtf8("ក").repeated(399));
    EXPECT_EQ(exportPreviewText({QByteArray("short"), 0, {}}, ProfileExportFormat::csv), QStringLiteral("short"));

    EXPECT_EQ(exportPreviewText({QByteArray(42, 'x'), 0xABCu, {}}, ProfileExportFormat::binary),
              QStringLiteral("(binary data \u2014 42 bytes, CRC-32: 0x00000abc)"));
}

TEST(ProfileExportPreview, KhmerNamesReadRightInEveryTextFormat) {
    PrinterProfileEntity p = exportNamed(QString::fromUtf8("ម៉ាស៊ីនបោះពុម្ព 😀"));
    p.receiptTemplate = ReceiptTemplateEntity::defaults();
    p.createdAt = QDateTime::fromMSecsSinceEpoch(1700000000000);
    p.updatedAt = p.createdAt;
    for (const auto format : {ProfileExportFormat::json, ProfileExportFormat::csv, ProfileExportFormat::xml,
                              ProfileExportFormat::yaml}) {
        const auto encoded = testing_support::await(PrinterProfileSerializer::encode({p}, format));
        const QString preview = exportPreviewText(encoded, format);
        // The name must appear as written, so a format that turned it into escape sequences would
        // fail here.
        EXPECT_TRUE(preview.contains(p.name)) << enumName(format).toStdString();
        EXPECT_FALSE(preview.contains(QChar(0xFFFD))) << enumName(format).toStdString();
        EXPECT_LE(preview.toUtf8().size(), 1200);
    }
}

TEST(ProfileExportFolders, ListingKeepsFoldersAndImportableFilesSortedWithoutLinks) {
    QTemporaryDir dir;
    QDir root(dir.path());
    // Having both b and B needs a file system that tells case apart. Uppercase sorts first, which
    // gives B, a, b.
    for (const char *name : {"b", "B", "a"}) root.mkdir(QString::fromLatin1(name));
    // The file orp has no dot and so no extension, and is left out; z.JSON matches json in spite
    // of its case.
    for (const char *name : {"z.JSON", "p.yml", "notes.txt", "orp", "c.orp"}) exportWrite(root.filePath(QString::fromLatin1(name)), "x");
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("a")), root.filePath(QStringLiteral("link"))));
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("c.orp")), root.filePath(QStringLiteral("d.orp"))));

    const auto names = [](const QStringList &paths) {
        QStringList out;
        for (const auto &p : paths) out << QFileInfo(p).fileName();
        return out;
    };
    const auto listing = listFolder(dir.path(), {QStringLiteral("json"), QStringLiteral("yml"), QStringLiteral("orp")});
    EXPECT_EQ(names(listing.folders), (QStringList{"B", "a", "b"}));
    EXPECT_EQ(names(listing.files), (QStringList{"c.orp", "p.yml", "z.JSON"}));
    EXPECT_TRUE(listFolder(dir.path()).files.isEmpty());
    EXPECT_THROW(listFolder(root.filePath(QStringLiteral("none"))), AppException);
    EXPECT_EQ(parentFolder(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(parentFolder(root.filePath(QStringLiteral("a"))), root.absolutePath());
    EXPECT_TRUE(isWritableFolder(dir.path()));
    EXPECT_EQ(exportFolderEntries(dir.path()).filter(QStringLiteral(".orvane_write_test_")), QStringList{});
}

// An imported file is read in 64 KiB chunks; the window gets a turn between them to draw the bar.
TEST(ProfileImportRead, AFileIsReadInChunksWhileTheWindowKeepsDrawing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("profiles.json"));
    QByteArray content;
    // Running numbers make the chunks differ, so a swapped or repeated one would show. The length
    // is five full chunks and 100 bytes, 327780 in all.
    for (int i = 0; content.size() < 5 * 65536 + 100; ++i) content += QByteArray::number(i) + ',';
    content.truncate(5 * 65536 + 100);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
    file.close();

    QList<double> progress;
    QStringList messages;
    ProgressReporter reporter{[&](std::optional<double> p) { if (p) progress << *p; },
                              [&](QString message) { messages << message; }};
    int turns = 0;
    QTimer ticker;
    // With a zero interval the timer fires whenever the event loop gets a turn, so the counter
    // shows whether reading gave way.
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start();
    const std::optional<QByteArray> read = testing_support::await(readFileBytes(path, reporter));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, content);
    // Five full chunks and the short rest give six reports, with five gaps between them for the
    // timer.
    ASSERT_EQ(progress.size(), 6);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
    // 327780 / 1024 is a little over 320, shown without decimals.
    EXPECT_EQ(messages.last(), QStringLiteral("320 KB / 320 KB"));
    EXPECT_GE(turns, 5);
}
