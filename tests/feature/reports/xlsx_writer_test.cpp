/*
 * Builds workbooks in memory with XlsxWriter and checks them at three levels. The naming and
 * column-letter helpers are called directly. Whole packages are reopened with libzip, so that part
 * order, compression and XML text can be compared exactly, mostly by way of small helpers that
 * pull one part out of the archive. At the end an installed spreadsheet program, if there is one,
 * converts a workbook to CSV to show that a foreign reader gets the same cells. The tests share no
 * state; each builds its own sheets.
 */
#include "feature/reports/data/services/xlsx_writer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>
#include <zip.h>

#include <cmath>
#include <limits>

namespace xlsx_writer_test {

using reports::XlsxCell;
using reports::XlsxRow;
using reports::XlsxSheet;
using reports::XlsxWriter;

// One archive entry after decompression; method keeps the compression method recorded for it, so a
// test can tell deflated parts from stored ones.
struct XlsxEntry {
    QString name;
    QByteArray data;
    int method = -1;
};

// The archive opened again with libzip: entries in stored order with their bytes.
QList<XlsxEntry> xlsxEntries(const QByteArray &bytes) {
    QList<XlsxEntry> out;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It reads from bytes in place, so bytes must stay
    // alive until the archive is discarded.
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    // ZIP_CHECKCONS adds strict consistency checks, so an archive whose headers disagree fails to
    // open here instead of passing unnoticed.
    zip_t *archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!archive) {
        ADD_FAILURE() << "not a readable archive: " << zip_error_strerror(&error);
        // After a failed open the source still belongs to the caller and must be freed here; after
        // a successful open the archive owns it.
        if (source) zip_source_free(source);
        zip_error_fini(&error);
        return out;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        // stat.size is the uncompressed size, so the buffer is made large enough for a single read
        // to fill it.
        XlsxEntry entry{QString::fromUtf8(stat.name), QByteArray(qsizetype(stat.size), '\0'), int(stat.comp_method)};
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        EXPECT_NE(file, nullptr);
        if (file) {
            // The read must return exactly the recorded size; a short count or -1 fails the test
            // without stopping the loop.
            EXPECT_EQ(zip_fread(file, entry.data.data(), stat.size), zip_int64_t(stat.size));
            zip_fclose(file);
        }
        out.append(entry);
    }
    // Nothing was changed, so the archive is dropped without writing; this also releases the
    // source.
    zip_discard(archive);
    zip_error_fini(&error);
    return out;
}

// Opens the archive afresh for each call and returns the named part. A missing part records a
// failure and gives empty bytes, so the caller's own check fails as well.
QByteArray xlsxPart(const QByteArray &bytes, const QString &name) {
    for (const XlsxEntry &entry : xlsxEntries(bytes))
        if (entry.name == name) return entry.data;
    ADD_FAILURE() << "no entry " << name.toStdString();
    return {};
}

// With a single sheet in the workbook its part is always sheet1.xml, whatever the sheet is called.
QByteArray firstSheetXml(const XlsxSheet &sheet) {
    return xlsxPart(XlsxWriter::build({sheet}), QStringLiteral("xl/worksheets/sheet1.xml"));
}

// The root element follows the declaration directly, with no line break between them; the exact
// comparisons below depend on that.
const QByteArray kXlsxDecl = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

TEST(XlsxWriterNames, SheetNamesAreCleanedCutAndUniqueWithoutRegardToCase) {
    // 26 letters and 5 digits make 31 characters, the longest sheet name allowed, so any suffix
    // forces a cut.
    const QString name31 = QStringLiteral("abcdefghijklmnopqrstuvwxyz01234");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
    // A " (2)" suffix leaves room for 27 units, which would end between the two halves of the
    // emoji at units 27 and 28. The whole pair has to go, leaving 26 letters plus the suffix.
    const QString pairAt26 = QString(26, u'x') + emoji + QStringLiteral("xxx");  // 31 units
    // Inputs are resolved in order, and each result is compared without case to the earlier ones.
    // In "A", "A (2)", "a" the last clashes with "A", then "a (2)" clashes with "A (2)", so it
    // becomes "a (3)". Characters forbidden in sheet names each turn into a hyphen, while those
    // XML forbids vanish; a name left empty becomes "Sheet".
    const struct {
        const char *label;
        QStringList in;
        QStringList out;
    } cases[] = {
        {"case-insensitive suffixes", {"Summary", "summary", "SUMMARY"}, {"Summary", "summary (2)", "SUMMARY (3)"}},
        {"31 long twice", {name31, name31}, {name31, "abcdefghijklmnopqrstuvwxyz0 (2)"}},
        {"cut to 31", {name31 + "567"}, {name31}},
        {"forbidden characters", {"2025/03", "[a]:b*c?d\\e"}, {"2025-03", "-a--b-c-d-e"}},
        {"empty", {"", ""}, {"Sheet", "Sheet (2)"}},
        {"empty after Sheet", {"sheet", ""}, {"sheet", "Sheet (2)"}},
        {"suffix already taken", {"A", "A (2)", "a"}, {"A", "A (2)", "a (3)"}},
        {"tenth copy", QStringList(10, name31), [&] {
             QStringList out{name31};
             // " (2)" to " (9)" take 4 characters, so 31 - 4 = 27 characters of the name are kept.
             for (int n = 2; n <= 9; ++n) out.append(name31.left(27) + QStringLiteral(" (%1)").arg(n));
             // " (10)" takes 5 characters, so one more character of the name is given up.
             out.append(name31.left(26) + " (10)");
             return out;
         }()},
        {"XML-forbidden characters dropped", {QStringLiteral("Q\x01" "1"), QStringLiteral("\x02"), QString(QChar(0xFFFF))},
         {"Q1", "Sheet", "Sheet (2)"}},
        {"pair not split by the cut", {QString(30, u'x') + emoji}, {QString(30, u'x')}},
        {"pair not split by a suffix", {pairAt26, pairAt26}, {pairAt26, QString(26, u'x') + " (2)"}},
    };
    for (const auto &c : cases) EXPECT_EQ(XlsxWriter::uniqueNames(c.in), c.out) << c.label;
}

TEST(XlsxWriterNames, ColumnLettersAreBijectiveBase26) {
    // Positions count from 0 and there is no zero digit, so the cases sit where the length
    // changes: 26 one-letter names end at Z (25), and 26 * 26 = 676 two-letter names end at ZZ (26
    // + 676 - 1 = 701).
    const std::pair<int, const char *> cases[] = {{0, "A"},   {25, "Z"},   {26, "AA"},  {27, "AB"},
                                                  {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto &[position, letters] : cases) EXPECT_EQ(XlsxWriter::colName(position), letters) << position;
}

// One tiny workbook, every part against its expected text.
TEST(XlsxWriterPackage, OneSheetMakesSixDeflatedPartsWithTheirExactTexts) {
    // The small sheet covers escaping in an attribute and in text, outer spaces, an integer, an
    // empty cell and two reals. Quotes are escaped in the sheet name, which is an attribute, but
    // left alone in cell text. The header takes row 1, so the data starts at row 2.
    const XlsxSheet sheet{QStringLiteral("R&D \"Q1\""),
                          {QStringLiteral("Item"), QStringLiteral("Qty")},
                          {XlsxRow{QStringLiteral(" a<b> & \"c\" "), qint64(3)}, XlsxRow{std::monostate{}, 3.0},
                           XlsxRow{0.1}}};
    const QList<XlsxEntry> entries = xlsxEntries(XlsxWriter::build({sheet}));

    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // Listed in the order in which the parts must be stored. The comparison is byte for byte, so
    // changed whitespace or attribute order in the writer fails here even if the XML means the
    // same. Header cells carry s="1", the second cell format, which points to the bold font.
    const std::pair<const char *, QByteArray> expected[] = {
        {"[Content_Types].xml",
         kXlsxDecl + R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                     R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                     R"(<Default Extension="xml" ContentType="application/xml"/>)"
                     R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
                     R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
                     R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
                     R"(</Types>)"},
        {"_rels/.rels",
         kXlsxDecl + R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                     R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
                     R"(</Relationships>)"},
        {"xl/workbook.xml", kXlsxDecl + "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rels + "\"><sheets>"
                                + R"(<sheet name="R&amp;D &quot;Q1&quot;" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         kXlsxDecl + R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                     R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
                     R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
                     R"(</Relationships>)"},
        {"xl/styles.xml",
         kXlsxDecl + "<styleSheet xmlns=\"" + main + "\">"
             + R"(<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="11"/><name val="Calibri"/></font></fonts>)"
               R"(<fills count="1"><fill><patternFill patternType="none"/></fill></fills><borders count="1"><border/></borders>)"
               R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
               R"(<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
               R"(<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/></cellXfs></styleSheet>)"},
        {"xl/worksheets/sheet1.xml",
         kXlsxDecl + "<worksheet xmlns=\"" + main + "\"><sheetData>"
             + R"(<row r="1"><c r="A1" s="1" t="inlineStr"><is><t xml:space="preserve">Item</t></is></c>)"
               R"(<c r="B1" s="1" t="inlineStr"><is><t xml:space="preserve">Qty</t></is></c></row>)"
               R"(<row r="2"><c r="A2" t="inlineStr"><is><t xml:space="preserve"> a&lt;b&gt; &amp; "c" </t></is></c>)"
               R"(<c r="B2"><v>3</v></c></row>)"
               R"(<row r="3"><c r="B3"><v>3.0</v></c></row>)"
               R"(<row r="4"><c r="A4"><v>0.1</v></c></row>)"
               R"(</sheetData></worksheet>)"},
    };
    // Fatal, since the loop indexes both lists up to 5.
    ASSERT_EQ(entries.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(entries.at(i).name, expected[i].first);
        EXPECT_EQ(entries.at(i).data, expected[i].second) << expected[i].first;
        EXPECT_EQ(entries.at(i).method, ZIP_CM_DEFLATE) << expected[i].first;
    }
}

TEST(XlsxWriterPackage, SheetsAreNumberedInOrderWithStylesLast) {
    // "days" differs from "Days" only in case, so the second sheet must come out as "days (2)".
    const QByteArray bytes =
        XlsxWriter::build({XlsxSheet{QStringLiteral("Days"), {}, {}}, XlsxSheet{QStringLiteral("days"), {}, {}},
                           XlsxSheet{QStringLiteral("Ring"), {}, {}}});
    QStringList names;
    for (const XlsxEntry &entry : xlsxEntries(bytes)) names.append(entry.name);
    EXPECT_EQ(names, (QStringList{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                  "xl/styles.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml",
                                  "xl/worksheets/sheet3.xml"}));
    const QByteArray workbook = xlsxPart(bytes, QStringLiteral("xl/workbook.xml"));
    // The name, the sheetId and the relationship id must advance together. The middle literal
    // needs its own delimiter because its text contains a closing parenthesis followed by a quote,
    // which would end a plain raw string.
    EXPECT_TRUE(workbook.contains(R"(<sheets><sheet name="Days" sheetId="1" r:id="rId1"/>)"
                                  R"x(<sheet name="days (2)" sheetId="2" r:id="rId2"/>)x"
                                  R"(<sheet name="Ring" sheetId="3" r:id="rId3"/></sheets>)"));
    // The sheets take rId1 to rId3, so the styles part gets the next id, rId4; with one sheet it
    // was rId2.
    const QByteArray rels = xlsxPart(bytes, QStringLiteral("xl/_rels/workbook.xml.rels"));
    EXPECT_TRUE(rels.contains(R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet3.xml"/>)"
                              R"(<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"));
    EXPECT_TRUE(xlsxPart(bytes, QStringLiteral("[Content_Types].xml")).contains(R"(<Override PartName="/xl/worksheets/sheet3.xml")"));
    // A sheet without headers or rows still has its (empty) header row.
    EXPECT_TRUE(xlsxPart(bytes, QStringLiteral("xl/worksheets/sheet2.xml")).endsWith(R"(<sheetData><row r="1"></row></sheetData></worksheet>)"));
}

TEST(XlsxWriterCells, ReferencesFollowPositionsAcrossGapsAndRowLengths) {
    // 28 empty cells, with only the last one filled on the next line, make a row with a long gap
    // in front.
    XlsxRow wide(28, XlsxCell{});
    wide[27] = QStringLiteral("far");
    const XlsxSheet sheet{QStringLiteral("S"),
                          {QStringLiteral("A")},
                          {XlsxRow{qint64(1), std::monostate{}, qint64(3)}, XlsxRow{std::monostate{}, std::monostate{}}, wide}};
    const QByteArray xml = firstSheetXml(sheet);
    // The empty middle cell is not written, and the third keeps its own reference C2 instead of
    // moving up to B2.
    EXPECT_TRUE(xml.contains(R"(<row r="2"><c r="A2"><v>1</v></c><c r="C2"><v>3</v></c></row>)")) << xml.toStdString();
    // A row of nothing but empty cells is still written, so the row after it keeps number 4.
    EXPECT_TRUE(xml.contains(R"(<row r="3"></row>)"));
    // Index 27 is column AB, and the third data row lies in row 4 below the header, hence AB4.
    EXPECT_TRUE(xml.contains(R"(<row r="4"><c r="AB4" t="inlineStr"><is><t xml:space="preserve">far</t></is></c></row>)"));
}

TEST(XlsxWriterCells, NumbersAreDigitsOrTheShortestRealWithAFraction) {
    // The cell's type decides the form: the integer 3 gives "3" and the real 3.0 gives "3.0".
    // Reals use the fewest digits that read back to the same value, so 0.1 + 0.2 needs 17, and
    // negative zero loses its sign. The pairs 1e20 and 1e21, and 1e-6 and 1.25e-7, lie on either
    // side of the switch to exponent form.
    const std::pair<XlsxCell, const char *> cases[] = {
        {qint64(3), "3"},
        {qint64(-7), "-7"},
        {std::numeric_limits<qint64>::max(), "9223372036854775807"},
        {3.0, "3.0"},
        {0.1, "0.1"},
        {12.5, "12.5"},
        {-2.5, "-2.5"},
        {0.0, "0.0"},
        {-0.0, "0.0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1234567.89, "1234567.89"},
        {1e20, "100000000000000000000.0"},
        {1e21, "1e+21"},
        {-1.5e22, "-1.5e+22"},
        {1e-6, "0.000001"},
        {1.25e-7, "1.25e-7"},
    };
    for (const auto &[cell, text] : cases) {
        // Even with no headers row 1 is written, so the single value lands in A2.
        const QByteArray xml = firstSheetXml(XlsxSheet{QStringLiteral("N"), {}, {XlsxRow{cell}}});
        EXPECT_TRUE(xml.contains(QByteArray(R"(<c r="A2"><v>)") + text + "</v></c>")) << text << ": " << xml.toStdString();
    }
    // No numeric text stands for these; the cell is left out rather than breaking the sheet.
    for (const double odd : {std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_TRUE(firstSheetXml(XlsxSheet{QStringLiteral("N"), {}, {XlsxRow{odd}}}).contains(R"(<row r="2"></row>)"));
}

TEST(XlsxWriterCells, CharactersXmlForbidsAreDroppedSoEveryPartParses) {
    // The first half of a surrogate pair with no second half, which is not a character XML can
    // hold.
    const QString lone = QString(QChar(0xD83D));
    // The header literal is split after \x1F because the letter a is a hex digit and would
    // otherwise be read as part of the escape. The explicit length of 9 in the cell text keeps
    // fromLatin1 from stopping at the NUL.
    const XlsxSheet sheet{QStringLiteral("Bad\x07") + lone,
                          {QStringLiteral("He\x1F" "ad")},
                          {XlsxRow{QString::fromLatin1("a\0b\tc\nd\re", 9) + QChar(0xFFFE) + lone + QStringLiteral("f") +
                                   QString::fromUtf8("\xF0\x9F\x98\x80")}}};
    const QList<XlsxEntry> entries = xlsxEntries(XlsxWriter::build({sheet}));
    // Fatal, because parts 2 and 5 are picked by position below: the workbook and the only sheet.
    ASSERT_EQ(entries.size(), 6);
    for (const XlsxEntry &entry : entries) {
        // Reads each part to its end. The reader also reports the end once it meets an error, so
        // the loop finishes on malformed XML and the check after it names the part.
        QXmlStreamReader reader(entry.data);
        while (!reader.atEnd()) reader.readNext();
        EXPECT_FALSE(reader.hasError()) << entry.name.toStdString() << ": " << reader.errorString().toStdString();
    }
    EXPECT_TRUE(entries.at(2).data.contains(R"(<sheet name="Bad" sheetId="1")"));
    const QByteArray xml = entries.at(5).data;
    EXPECT_TRUE(xml.contains(R"(<t xml:space="preserve">Head</t>)"));
    // The NUL, U+FFFE and the lone surrogate are gone, while tab, line feed and carriage return
    // stay, since XML allows those three control characters. The complete emoji pair is kept.
    EXPECT_TRUE(xml.contains(QByteArray("<t xml:space=\"preserve\">ab\tc\nd\ref\xF0\x9F\x98\x80</t>"))) << xml.toStdString();
}

// A real spreadsheet program reads the workbook: every sheet converted to CSV.
TEST(XlsxWriterOutsideReader, SpreadsheetProgramReadsBothSheetsCellForCell) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // Without the program the test is reported as skipped, not as passed.
    if (soffice.isEmpty()) GTEST_SKIP() << "soffice is not installed (libreoffice-calc-nogui); the workbook is not opened";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString khmer = QString::fromUtf8("សៀវភៅ ខ្មែរ");
    // Covers non-Latin text, a comma and quotes that CSV must escape, an empty cell in the middle,
    // outer spaces and a negative number. The slash in the second sheet's name has to become a
    // hyphen, which shows in the name of its CSV file.
    const QList<XlsxSheet> sheets{
        XlsxSheet{QStringLiteral("Sales"),
                  {QStringLiteral("Name"), QStringLiteral("Qty"), QStringLiteral("Amount")},
                  {XlsxRow{khmer, qint64(3), 12.5}, XlsxRow{QStringLiteral("Pen, \"blue\""), std::monostate{}, 0.1},
                   XlsxRow{QStringLiteral("  padded  "), qint64(-4), 3.0}}},
        XlsxSheet{QStringLiteral("2025/03"), {QStringLiteral("Day"), QStringLiteral("Total")},
                  {XlsxRow{QStringLiteral("Mon"), 1234567.89}}},
    };
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    {
        // The inner block closes the file, so its contents are fully written before the other
        // process opens it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(XlsxWriter::build(sheets));
    }
    QProcess process;
    // A profile folder inside the temporary directory keeps the run apart from the user's own
    // settings and from an instance already running. The filter exports each sheet to its own
    // file, named after the workbook and the sheet, such as book-Sales.csv.
    process.start(soffice, {QStringLiteral("--headless"),
                            QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                            QStringLiteral("--convert-to"),
                            QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"),
                            QStringLiteral("--outdir"), dir.path(), path});
    // Waits up to 180000 ms, three minutes. The wait also returns false if the process could not
    // be started.
    ASSERT_TRUE(process.waitForFinished(180000)) << "soffice did not finish";
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    // Reads one sheet's CSV as a list of lines. It returns a value, so it cannot use a fatal
    // assertion; a missing file records a failure that lists the directory instead. Either line
    // ending is accepted, and the empty piece after the last one is dropped.
    const auto csv = [&](const QString &sheet) {
        QFile file(dir.filePath(QStringLiteral("book-%1.csv").arg(sheet)));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString() << " in "
                                                    << QDir(dir.path()).entryList().join(u' ').toStdString();
        return QString::fromUtf8(file.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    };
    // The program prints values in its own way, so 3.0 comes back as 3. The empty cell shows as
    // two commas in a row, the quotes are doubled, and the padding survives because the cell text
    // is marked to preserve spaces.
    EXPECT_EQ(csv(QStringLiteral("Sales")),
              (QStringList{"Name,Qty,Amount", khmer + ",3,12.5", R"("Pen, ""blue""",,0.1)", "  padded  ,-4,3"}));
    // Found under 2025-03, the cleaned form of the name 2025/03.
    EXPECT_EQ(csv(QStringLiteral("2025-03")), (QStringList{"Day,Total", "Mon,1234567.89"}));
}

} // namespace xlsx_writer_test
