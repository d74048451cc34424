// Exported profile files read by standard readers of their formats (PyYAML for YAML 1.1,
// ruamel.yaml for YAML 1.2, xml.etree, the csv module), and files those programs write read back.
#include "feature/pos/printing/printer_profile_serializer.h"
#include "feature/pos/printing/printing_json.h"
#include "profile_file_fixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace pos {
namespace {

using namespace profile_file_fixtures;
using Format = ProfileExportFormat;
using OutsideJson = nlohmann::json;

// What each reader makes of the file, printed as JSON (ASCII, so no encoding questions).
const char *kOutsideReader = R"PY(
import sys, json
kind, path = sys.argv[1], sys.argv[2]
if kind == 'yaml11':
    import yaml
    with open(path, encoding='utf-8') as f: doc = yaml.safe_load(f)
elif kind == 'yaml12':
    from ruamel.yaml import YAML
    with open(path, encoding='utf-8') as f: doc = YAML(typ='safe', pure=True).load(f)
elif kind == 'xml':
    import xml.etree.ElementTree as ET
    doc = [{'profile': dict(p.attrib), 'config': dict(p.find('config').attrib),
            'template': dict(p.find('template').attrib),
            'elements': [dict(e.attrib) for e in p.find('template').findall('element')]}
           for p in ET.parse(path).getroot().findall('profile')]
else:
    import csv
    with open(path, encoding='utf-8', newline='') as f: doc = list(csv.reader(f))
print(json.dumps(doc, default=repr))
)PY";

// Rewrites a YAML export the way other programs write YAML: PyYAML's default dump (lists at the
// indentation of their key, long texts folded over lines), literal blocks for texts with line
// feeds, and a narrow width that splits quoted texts.
const char *kOutsideWriter = R"PY(
import sys, yaml
style, source, target = sys.argv[1], sys.argv[2], sys.argv[3]
with open(source, encoding='utf-8') as f: doc = yaml.safe_load(f)
class Dumper(yaml.SafeDumper): pass
if style == 'literal':
    def text(dumper, value):
        return dumper.represent_scalar('tag:yaml.org,2002:str', value, style='|' if '\n' in value else None)
    Dumper.add_representer(str, text)
options = {'narrow': {'width': 20}, 'start': {'explicit_start': True, 'sort_keys': False}}.get(style, {})
with open(target, 'w', encoding='utf-8') as f: yaml.dump(doc, f, Dumper=Dumper, allow_unicode=True, **options)
)PY";

// The bare name in the fallback leaves it to QProcess to search PATH.
QString python() {
    // Debian's interpreter carries the readers scripts/setup installs.
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                 : QStringLiteral("python3");
}

// Runs a script passed with -c, so the first entry of arguments is sys.argv[1]. Success gives the
// script's standard output, and a failure gives a message in its place. Callers tell them apart by
// content: readOutside expects JSON, and the writer script prints nothing, so its callers compare
// with an empty array.
QByteArray runPython(const char *script, const QStringList &arguments) {
    QProcess process;
    process.start(python(), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + arguments);
    // waitForFinished also returns false for a process that could not be started, so a missing
    // interpreter gives this message too.
    if (!process.waitForFinished(30000)) return "timed out";
    // The exit code means something only after a normal exit, so a crash is tested for first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return "failed: " + process.readAllStandardError();
    return process.readAllStandardOutput();
}

// Turns the reader script's output into a JSON value. A message from runPython is not JSON, so
// parsing throws, and the message ends up in the test failure.
OutsideJson readOutside(const QString &kind, const QString &path) {
    const QByteArray out = runPython(kOutsideReader, {kind, path});
    try {
        return OutsideJson::parse(out.toStdString());
    } catch (const std::exception &) {
        ADD_FAILURE() << kind.toStdString() << ": " << out.toStdString();
        // ADD_FAILURE does not stop the test, and the caller gets a JSON null. Its size is 0 and
        // it is no object, so callers must assert the shape before they index into it.
        return {};
    }
}

// The file is closed, and so flushed, before the path is returned; a program started afterwards
// sees all the bytes. The path is good only while dir lives, because QTemporaryDir removes its
// directory when it is destroyed.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return path;
}

// Opened without the Text flag, so CR LF pairs arrive as they were written. A file that cannot be
// opened gives an empty array, which then fails the caller's checks.
QByteArray readWhole(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Texts that plain YAML takes for other types or refuses, XML normalises, or CSV splits.
const QStringList kAwkwardTexts{
    "[Main] shop", "*star", "& Co", "@home", "True", "NULL", "0x1F", "1_000", ".inf", "2026-12-16",
    "tab\there", "cr\rhere", "bell\x07", "esc\x1b[0m", "yes", "Off", "~", "-", "- item", "? key",
    "key: value", "%percent", "`tick", "|pipe", ">fold", "!tag", "'single", "\"double\"", " lead",
    "trail ", "12:30:00", "+1", "0o17", "1e3", "line\nfeed", "crlf\r\n", QStringLiteral("next\u0085line"),
    QStringLiteral("sep\u2028line"), QStringLiteral("ក្រុមហ៊ុន"), QStringLiteral("emoji 😀"), "a # b", "#hash", "",
    "del\x7f", QStringLiteral("c1\u0080"), QStringLiteral("nbsp\u00a0"), "{a: 1}", "Front till"};

// XML 1.0 has no way to write the C0 controls other than tab, line feed and carriage return.
QString asXmlCarriesIt(QString text) {
    // Takes out the characters below U+0020 except three: "esc\x1b[0m" becomes "esc[0m", while
    // "cr\rhere", "del\x7f" and U+0080 stay whole.
    text.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r'; });
    return text;
}

// Puts one text in three places, the profile name, the config name and the custom text of the
// first element, so a single profile tests quoting in each of them. The index only keeps the ids
// distinct: p-0, p-1 and so on. It relies on frontTill having exactly one element.
PrinterProfileEntity profileNamed(const QString &text, int i) {
    PrinterProfileEntity p = frontTill();
    p.id = QStringLiteral("p-%1").arg(i);
    p.name = text;
    p.config.name = text;
    p.receiptTemplate.elements[0].customText = text;
    return p;
}

// Marks values that the outside reader did not take as text, so a type change cannot pass as
// equal: an unquoted True arrives as a boolean and becomes "<not a text: true>". Dates reach this
// point as strings, since the script prints them with repr, but "datetime.date(2026, 12, 16)"
// still differs from "2026-12-16".
QString outsideText(const OutsideJson &value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>())
                             : QStringLiteral("<not a text: %1>").arg(QString::fromStdString(value.dump()));
}

TEST(ProfileFileOutsideReaders, EveryExportReadsBackUnchanged) {
    QTemporaryDir dir;
    QList<PrinterProfileEntity> profiles;
    // One profile for each text, in list order, so index i finds the same text in every output
    // below.
    for (int i = 0; i < kAwkwardTexts.size(); ++i) profiles << profileNamed(kAwkwardTexts[i], i);

    const QString yamlPath = writeFile(dir, "p.yaml", encodeProfiles(profiles, Format::yaml));
    // The two YAML versions disagree on plain words, so the export has to quote for both.
    // Unquoted, "yes" and "Off" are booleans only in 1.1, where 12:30:00 is also the base-60
    // number 45000, while 0o17 is an integer only in 1.2.
    for (const QString &kind : {QStringLiteral("yaml11"), QStringLiteral("yaml12")}) {
        const OutsideJson doc = readOutside(kind, yamlPath);
        // Stops here if the reader failed, before the loop indexes a value of the wrong shape.
        ASSERT_TRUE(doc.is_object() && doc["profiles"].is_array()) << kind.toStdString() << doc.dump();
        ASSERT_EQ(doc["profiles"].size(), std::size_t(profiles.size()));
        for (int i = 0; i < profiles.size(); ++i) {
            const auto &p = doc["profiles"][i];
            SCOPED_TRACE(kind.toStdString() + " " + kAwkwardTexts[i].toStdString());
            EXPECT_EQ(outsideText(p["name"]), kAwkwardTexts[i]);
            EXPECT_EQ(outsideText(p["config"]["name"]), kAwkwardTexts[i]);
            EXPECT_EQ(outsideText(p["template"]["elements"][0]["customText"]), kAwkwardTexts[i]);
            EXPECT_EQ(outsideText(p["config"]["ipAddress"]), QStringLiteral("192.168.1.50"));
            // An unquoted time would be read by PyYAML as a timestamp and come out as a datetime
            // repr, so this also checks that times are written as texts.
            EXPECT_EQ(outsideText(p["createdAt"]), QStringLiteral("2026-01-02T03:04:05.678"));
        }
    }

    const QString xmlPath = writeFile(dir, "p.xml", encodeProfiles(profiles, Format::xml));
    const OutsideJson xml = readOutside(QStringLiteral("xml"), xmlPath);
    // A failed reader gives null, whose size of 0 ends the test here.
    ASSERT_EQ(xml.size(), std::size_t(profiles.size())) << xml.dump();
    for (int i = 0; i < profiles.size(); ++i) {
        SCOPED_TRACE("xml " + kAwkwardTexts[i].toStdString());
        const QString expected = asXmlCarriesIt(kAwkwardTexts[i]);
        // These values come from attributes, where an XML parser turns a raw tab or line feed into
        // a space. "line\nfeed" therefore survives only if the export writes the line feed as a
        // character reference.
        EXPECT_EQ(outsideText(xml[i]["profile"]["name"]), expected);
        EXPECT_EQ(outsideText(xml[i]["config"]["name"]), expected);
        EXPECT_EQ(outsideText(xml[i]["elements"][0]["customText"]), expected);
    }

    const QString csvPath = writeFile(dir, "p.csv", encodeProfiles(profiles, Format::csv));
    const OutsideJson csv = readOutside(QStringLiteral("csv"), csvPath);
    // Marker, header, rows, a blank line, marker, header, rows.
    ASSERT_EQ(csv.size(), std::size_t(2 * profiles.size() + 5)) << csv.dump();
    for (int i = 0; i < profiles.size(); ++i) {
        SCOPED_TRACE("csv " + kAwkwardTexts[i].toStdString());
        // Cells are found by position, so a column added ahead of these in the export moves them.
        // The 2 skips the marker and the header.
        EXPECT_EQ(outsideText(csv[2 + i][1]), kAwkwardTexts[i]);
        EXPECT_EQ(outsideText(csv[2 + i][5]), kAwkwardTexts[i]);
        // The second table starts after the first one's rows and five more lines. With 3 profiles
        // the first rows are 2 to 4, the blank line is 5, marker and header are 6 and 7, and the
        // second rows start at 3 + 5 = 8. One row per profile holds only because each has one
        // element.
        EXPECT_EQ(outsideText(csv[profiles.size() + 5 + i][5]), kAwkwardTexts[i]);
    }

    // And our own reader gives every export back as it was written.
    const QList<std::pair<Format, QString>> written{{Format::yaml, yamlPath}, {Format::xml, xmlPath}, {Format::csv, csvPath}};
    for (const auto &[format, path] : written) {
        // No format is passed in, so this also checks that decode recognises each export from its
        // bytes.
        const auto read = decodeBytes(readWhole(path));
        EXPECT_TRUE(read.errors.isEmpty()) << read.errors.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(read.profiles.size(), profiles.size());
        for (int i = 0; i < profiles.size(); ++i) {
            SCOPED_TRACE(enumName(format).toStdString() + " " + kAwkwardTexts[i].toStdString());
            // XML is the one format here that loses characters, so only its expected text is
            // reduced.
            const QString expected = format == Format::xml ? asXmlCarriesIt(kAwkwardTexts[i]) : kAwkwardTexts[i];
            EXPECT_EQ(read.profiles[i].name, expected);
            EXPECT_EQ(read.profiles[i].config.name, expected);
            // A CSV cell cannot tell an empty text from none.
            if (format != Format::csv || !expected.isEmpty())
                EXPECT_EQ(read.profiles[i].receiptTemplate.elements[0].customText, expected);
        }
    }
}

// XML 1.0 forbids most control characters even as references: the export leaves them out.
TEST(ProfileFileOutsideReaders, AnXmlExportWithControlCharactersIsWellFormed) {
    PrinterProfileEntity p = frontTill();
    // Five C0 controls and U+FFFE, which XML 1.0 forbids as well although it is no control
    // character. With those six gone and the space kept, "Till one" remains.
    p.name = QStringLiteral("Till\x01\x08 one\x0B\x0C\x1F") + QChar(0xFFFE);
    const QByteArray bytes = encodeProfiles({p}, Format::xml);
    // Reading every token is what checks the file: atEnd turns true at the end of the document or
    // at the first error, and hasError then tells which it was.
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd()) reader.readNext();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    // Asserts the count first, because the next line takes element 0.
    ASSERT_EQ(decodeBytes(bytes).profiles.size(), 1);
    EXPECT_EQ(decodeBytes(bytes).profiles[0].name, QStringLiteral("Till one"));
}

// A character XML 1.0 cannot carry is left out, and the export names it; xmllint reads the file.
TEST(ProfileFileOutsideReaders, AnXmlExportNamesWhatItLeftOut) {
    // Skips instead of failing, so the suite still runs on a machine without the tool.
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
        GTEST_SKIP() << "xmllint is not installed (scripts/setup installs libxml2-utils)";
    PrinterProfileEntity p = frontTill();
    // The expected warning quotes this name, so it is set here and does not depend on the fixture.
    p.name = QStringLiteral("Front till");
    p.receiptTemplate.elements[0].customText = QStringLiteral("bell\x07");
    // Awaits encode directly because encodeProfiles would drop the warnings.
    const ProfileEncodeResult encoded = testing_support::await(PrinterProfileSerializer::encode({p}, Format::xml));
    // Compares the whole list, so one lost character must give exactly one warning, with the
    // profile, the field and the code point.
    EXPECT_EQ(encoded.warnings, QStringList{QStringLiteral("Profile \"Front till\", field customText: XML cannot carry "
                                                           "the character U+0007; it was left out.")});
    QTemporaryDir dir;
    QProcess lint;
    // The file is written while the argument list is built, so it is complete before xmllint
    // starts. With --noout the tool only parses and reports errors.
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), writeFile(dir, "p.xml", encoded.bytes)});
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    // A file XML carries whole has nothing to say.
    p.receiptTemplate.elements[0].customText = QStringLiteral("bell");
    EXPECT_TRUE(testing_support::await(PrinterProfileSerializer::encode({p}, Format::xml)).warnings.isEmpty());
}

// PyYAML writes a text with NEL, LS or PS as a quoted text folded at that break; we read it as
// PyYAML itself reads it back.
TEST(ProfileFileOutsideReaders, QuotedTextsFoldedAtOtherLineBreaksReadAsPyYamlReadsThem) {
    QTemporaryDir dir;
    // One text for each kind of break, then two breaks in a row, then a break with spaces on both
    // sides, since folding treats repeated breaks and nearby spaces in their own way.
    const QStringList texts{QStringLiteral("nel\u0085x"), QStringLiteral("ls\u2028y"), QStringLiteral("ps\u2029z"),
                            QStringLiteral("two\u0085\u0085nels"), QStringLiteral("blank \u2028 around")};
    QList<PrinterProfileEntity> profiles;
    for (int i = 0; i < texts.size(); ++i) profiles << profileNamed(texts[i], i);
    const QString exported = writeFile(dir, "ours.yaml", encodeProfiles(profiles, Format::yaml));
    const QString theirs = dir.filePath(QStringLiteral("theirs.yaml"));
    // The writer prints nothing when it succeeds, so any output is the error, and the failed
    // comparison shows it.
    ASSERT_EQ(runPython(kOutsideWriter, {QStringLiteral("default"), exported, theirs}), QByteArray());
    const QByteArray bytes = readWhole(theirs);
    // C2 85 is U+0085 in UTF-8. If PyYAML wrote it as an escape instead, no text would be folded
    // at that break and the comparisons below would prove nothing about it.
    ASSERT_TRUE(bytes.contains("\xC2\x85")) << "PyYAML wrote the break raw: " << bytes.toStdString();
    const OutsideJson pyyaml = readOutside(QStringLiteral("yaml11"), theirs);
    ASSERT_TRUE(pyyaml.is_object()) << pyyaml.dump();
    const auto read = decodeBytes(bytes);
    EXPECT_TRUE(read.errors.isEmpty()) << read.errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(read.profiles.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].toStdString());
        const auto &theirProfile = pyyaml["profiles"][std::size_t(i)];
        // The reference is what PyYAML reads from its own file, not the original text, so the two
        // readers have to agree even where folding changes a text.
        EXPECT_EQ(read.profiles[i].name, outsideText(theirProfile["name"]));
        EXPECT_EQ(read.profiles[i].receiptTemplate.elements[0].customText,
                  outsideText(theirProfile["template"]["elements"][0]["customText"]));
    }
}

// What PyYAML writes of our own export reads as the profiles that were exported.
TEST(ProfileFileOutsideReaders, YamlThatPyYamlWritesReadsAsTheExportedProfiles) {
    QTemporaryDir dir;
    PrinterProfileEntity longText = frontTill();
    // Longer than PyYAML's default line width of 80, so the default style has to fold it. It also
    // holds quotes, a tab and a line feed.
    longText.receiptTemplate.elements[0].customText =
        QStringLiteral("Thank you for shopping with us, come back soon; returns within seven days with this receipt, "
                       "\"quoted\" and\ttabbed\nand on a new line too");
    // The last three names would be an alias, a date and a boolean if left unquoted; their numbers
    // only keep the ids distinct.
    const QList<PrinterProfileEntity> profiles{awkwardReceipt(), usbLabel(), longText, profileNamed("*star", 9),
                                               profileNamed("2026-12-16", 10), profileNamed("yes", 11)};
    const QString exported = writeFile(dir, "ours.yaml", encodeProfiles(profiles, Format::yaml));
    // The script has options only for narrow and start; default and literal use PyYAML's own, and
    // literal adds block style for texts with line feeds. All but start sort the keys by name, so
    // the reader cannot depend on the order in which our export writes them.
    for (const QString &style : {QStringLiteral("default"), QStringLiteral("literal"), QStringLiteral("narrow"),
                                QStringLiteral("start")}) {
        SCOPED_TRACE(style.toStdString());
        // Each style gets its own file, while the exported source is shared and stays unchanged.
        const QString theirs = dir.filePath(style + QStringLiteral(".yaml"));
        ASSERT_EQ(runPython(kOutsideWriter, {style, exported, theirs}), QByteArray());
        const QByteArray bytes = readWhole(theirs);
        const auto read = decodeBytes(bytes);
        EXPECT_TRUE(read.errors.isEmpty()) << read.errors.join(QLatin1Char('\n')).toStdString() << "\n" << bytes.toStdString();
        ASSERT_EQ(read.profiles.size(), profiles.size()) << bytes.toStdString();
        // Comparing the JSON dumps covers every field toJson writes, and the indented form puts a
        // difference on its own line. The expected side is reduced first, because YAML does not
        // carry settings such as usbLabel's charset.
        for (int i = 0; i < profiles.size(); ++i)
            EXPECT_EQ(toJson(read.profiles[i]).dump(1), toJson(asTextFormatsReadIt(profiles[i])).dump(1)) << i;
    }
}

} // namespace
} // namespace pos
