/*
 * Feeds well-formed, odd and damaged profile files to the binary, JSON, CSV, XML and YAML readers
 * and checks the profiles, errors, warnings and format that come back. Many tests are tables of
 * bytes and expected outcome run through decodeBytes, so format detection is exercised too; where
 * one reader is meant, it is called directly. Small helpers build binary files piece by piece, so
 * that a length, a count or the checksum can be wrong by itself. Errors are matched by their text,
 * in full or by prefix, so rewording a message in a reader breaks cases here.
 */
#include "feature/pos/printing/printer_profile_serializer.h"
#include "feature/pos/printing/printing_json.h"
#include "feature/pos/printing/profile_yaml_parser.h"
#include "profile_file_fixtures.h"

#include <QtEndian>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace pos {
namespace {

using namespace profile_file_fixtures;
using Format = ProfileExportFormat;
using Serializer = PrinterProfileSerializer;

// Appends the CRC-32 of the bytes so far as four big-endian bytes. This has to be the last step of
// building a file, since the sum covers header, count and blocks. A file with a broken body then
// still has a matching sum, and a case shows its own fault without a mismatch warning.
QByteArray withCrc(QByteArray bytes) {
    char crc[4];
    qToBigEndian(Serializer::crc32(bytes), crc);
    return bytes + QByteArray(crc, 4);
}

// One profile record of the binary format: the JSON size as four big-endian bytes, then the JSON.
// block("[1,2]") gives 00 00 00 05 and the five characters. Cases that need a wrong length write
// those four bytes by hand.
QByteArray block(const QByteArray &json) {
    char length[4];
    qToBigEndian(static_cast<quint32>(json.size()), length);
    return QByteArray(length, 4) + json;
}

QByteArray profileJson(const PrinterProfileEntity &p) { return QByteArray::fromStdString(toJson(p).dump()); }

// JSON is the fallback for bytes without a marker of another format, the empty file included.
// Blanks, line ends or a byte order mark may stand before a marker, and case counts: "version:" is
// YAML, "Version:" is not. Binary needs a fourth byte of 1 behind the three letters.
TEST(ProfileFileDetection, FromTheBytesAlone) {
    // Literals with zero bytes carry an explicit size, because a QByteArray made from a plain char
    // pointer ends at the first zero. In the last row the marker starts at offset 600, behind the
    // 512 bytes that are searched.
    const struct {
        QByteArray bytes;
        Format expected;
    } cases[] = {
        {QByteArray("ORP\x01", 4), Format::binary},
        {QByteArray("ORP\x02\x00\x01\x00\x00", 8), Format::json},
        {QByteArray("ORP"), Format::json},
        {QByteArray(), Format::json},
        {"\n\n  \t[PROFILES]\nx", Format::csv},
        {"profileId,profileName", Format::csv},
        {"\xEF\xBB\xBF<?xml version", Format::xml},
        {"<printerProfiles>", Format::xml},
        {"\r\n\r\nversion: 1", Format::yaml},
        {"profiles:\n", Format::yaml},
        {"Version: 1", Format::json},
        {"# comment\nversion: 1", Format::json},
        {"\xFF\xFE garbage", Format::json},
        {QByteArray(600, ' ') + "version: 1", Format::json}, // only the first 512 bytes are looked at
    };
    for (const auto &c : cases) EXPECT_EQ(Serializer::detectFormat(c.bytes), c.expected) << c.bytes.toStdString();
}

// The layout these cases bend is six bytes of header, a two-byte count, the blocks and a four-byte
// CRC, with big-endian numbers. Blocks end where the CRC starts, and a length that would cross
// that border is an error, while profiles read before it are kept. The smallest file has 8 + 4 =
// 12 bytes, so eleven are too short.
TEST(ProfileFileBinary, DamagedFilesKeepWhatCanBeRead) {
    const QByteArray head = QByteArray::fromHex("4F5250010001");
    const QByteArray one = profileJson(frontTill());
    const QByteArray two = profileJson(usbLabel());
    // FFFFFFF0 is 4294967280 and must be handled unsigned and without 32-bit wrap-around, or it
    // would pass as a small or negative length. A length of 3 before "{}" would need the first CRC
    // byte as its third. Two zero bytes make a length field only if the CRC is counted in.
    const struct {
        const char *name;
        QByteArray bytes;
        int profiles;
        QStringList errors;
    } cases[] = {
        {"eleven bytes", QByteArray::fromHex("4F525001000100000000AA"), 0, {"File too short to be a valid .orp file"}},
        {"count two, one block", withCrc(head + QByteArray::fromHex("0002") + block(one)), 1,
         {"Profile [1]: unexpected end of file"}},
        {"length near 4 GiB", withCrc(head + QByteArray::fromHex("0002") + block(one) + QByteArray::fromHex("FFFFFFF0") + "{}"), 1,
         {"Profile [1]: declared length 4294967280 exceeds file bounds"}},
        {"length reaching into the CRC", withCrc(head + QByteArray::fromHex("0001") + QByteArray::fromHex("00000003") + "{}"), 0,
         {"Profile [0]: declared length 3 exceeds file bounds"}},
        {"length field cut by the CRC", withCrc(head + QByteArray::fromHex("0001") + QByteArray::fromHex("0000")), 0,
         {"Profile [0]: unexpected end of file"}},
        {"bad block between good ones", withCrc(head + QByteArray::fromHex("0003") + block(one) + block("[1,2]") + block(two)), 2,
         {}},
        {"bytes after the last block", withCrc(head + QByteArray::fromHex("0001") + block(one) + "trailing"), 1, {}},
        {"count zero but blocks", withCrc(head + QByteArray::fromHex("0000") + block(one)), 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = decodeBytes(c.bytes);
        EXPECT_EQ(read.format, Format::binary);
        EXPECT_EQ(read.profiles.size(), c.profiles);
        // The bad block is valid JSON but no profile object. Its length is right, so the reader
        // can step over it. The error names position 1 in the file, while the kept profiles close
        // up and usbLabel lands at index 1 of the result. Just the prefix is compared, so this
        // row's errors column is not consulted.
        if (QByteArray(c.name) == "bad block between good ones") {
            ASSERT_EQ(read.errors.size(), 1);
            EXPECT_TRUE(read.errors[0].startsWith(QStringLiteral("Profile [1]: ")));
            EXPECT_EQ(read.profiles[1], usbLabel());
        } else {
            EXPECT_EQ(read.errors, c.errors);
        }
        EXPECT_TRUE(read.warnings.isEmpty());
    }

    // Twelve bytes reach the minimum length, so the wrong third letter is what gets reported.
    const auto notOrp = Serializer::decodeBinary(QByteArray("ORQ\x01\x00\x01\x00\x00\x00\x00\x00\x00", 12));
    EXPECT_EQ(notOrp.errors, QStringList{QStringLiteral("Invalid magic header \u2014 not a .orp file")});
    EXPECT_EQ(notOrp.format, Format::binary);
}

// A wrong checksum gives a warning with both values, padded to eight hex digits, and the profile
// is returned as it stands in the file. A caller has to look at the warnings to learn that the
// content may have changed.
TEST(ProfileFileBinary, ACrcMismatchWarnsAndStillReads) {
    QByteArray bytes = encodeProfiles({frontTill()}, Format::binary);
    // Changing one letter keeps the size, so the block length still fits and the JSON still
    // parses; the checksum alone no longer agrees. The fixture must contain this name, or indexOf
    // gives -1 and the write hits the first byte of the file.
    const qsizetype at = bytes.indexOf("Front till");
    bytes[at + 1] = 'R';
    const quint32 stored = qFromBigEndian<quint32>(bytes.constData() + bytes.size() - 4);
    const quint32 computed = Serializer::crc32(bytes.left(bytes.size() - 4));
    const auto read = decodeBytes(bytes);
    EXPECT_TRUE(read.errors.isEmpty());
    ASSERT_EQ(read.profiles.size(), 1);
    EXPECT_EQ(read.profiles[0].name, QStringLiteral("FRont till"));
    EXPECT_EQ(read.warnings, QStringList{QStringLiteral("CRC-32 mismatch: stored=0x%1 computed=0x%2. File may be corrupted.")
                                             .arg(stored, 8, 16, QLatin1Char('0'))
                                             .arg(computed, 8, 16, QLatin1Char('0'))});
    // The bytes 4 and 5 are not looked at.
    QByteArray otherVersion = encodeProfiles({frontTill()}, Format::binary);
    // The CRC is not renewed after this write, so the check is limited to the number of profiles
    // and says nothing about warnings.
    otherVersion[4] = '\x07';
    EXPECT_EQ(decodeBytes(otherVersion).profiles.size(), 1);
}

// A lone object is read like an array of one. In an array each element stands by itself: 7 is no
// object and the last one holds nothing but an id, so both are reported under their index in the
// file, 1 and 3, and the other two are returned.
TEST(ProfileFileJson, OneObjectOrAnArrayWithBadElements) {
    const QByteArray one = profileJson(frontTill());
    auto read = decodeBytes(one);
    ASSERT_EQ(read.profiles.size(), 1);
    EXPECT_EQ(read.profiles[0], frontTill());

    read = decodeBytes("[" + one + ", 7, " + profileJson(usbLabel()) + ", {\"id\": \"x\"}]");
    EXPECT_EQ(read.profiles.size(), 2);
    ASSERT_EQ(read.errors.size(), 2);
    EXPECT_TRUE(read.errors[0].startsWith(QStringLiteral("Profile [1]: ")));
    EXPECT_TRUE(read.errors[1].startsWith(QStringLiteral("Profile [3]: ")));
    EXPECT_TRUE(read.warnings.isEmpty());

    // Here the text as a whole is not JSON, which gives one error and no profile. In the third
    // text 0xC3 opens a two-byte UTF-8 character that 0x28 cannot continue.
    for (const QByteArray &bad : {QByteArray("[{]"), QByteArray("hello"), QByteArray("[\"\xC3\x28\"]"), QByteArray("ORP")}) {
        read = decodeBytes(bad);
        EXPECT_EQ(read.format, Format::json);
        ASSERT_EQ(read.errors.size(), 1) << bad.toStdString();
        EXPECT_TRUE(read.errors[0].startsWith(QStringLiteral("JSON parse error: ")));
        EXPECT_TRUE(read.profiles.isEmpty());
    }
}

const QByteArray kCsvHead = "[PROFILES]\nprofileId,profileName,autoPrintOnPayment,port,logoHeightMm,usbDevicePath\n";

TEST(ProfileFileCsv, RowsCellsAndSections) {
    // CRLF line ends read like line feeds.
    QByteArray crlf = encodeProfiles({awkwardReceipt(), frontTill()}, Format::csv);
    // This also changes the line feeds inside quoted cells, which is why the expected text below
    // has to change too.
    crlf.replace("\n", "\r\n");
    const auto read = decodeBytes(crlf);
    EXPECT_TRUE(read.errors.isEmpty());
    ASSERT_EQ(read.profiles.size(), 2);
    // The quoted line feed of the custom text came through as CR LF; the rest is unchanged.
    auto expected = asTextFormatsReadIt(awkwardReceipt());
    expected.receiptTemplate.elements[0].customText->replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    EXPECT_EQ(read.profiles[0], expected);
    EXPECT_EQ(read.profiles[1], frontTill());

    // Cells are trimmed, so "  b" gives the id b and " 9200 " the port 9200. "oops" is no number
    // and leaves the logo height at its default of 20. Elements are tied to profiles by profileId
    // and not by position: the row for nobody lies between the two for a.
    const auto rows = decodeBytes(kCsvHead +
                                  "a,A,yes,9100.5,2.5,\n"
                                  "short,row\n"
                                  "  b,B,true, 9200 ,oops,/dev/lp1\n"
                                  "\n"
                                  "[ELEMENTS]\n"
                                  "profileId,type,visible,order,qrSizeMm,customText\n"
                                  "a,qr,true,1.5,x,\n"
                                  "nobody,divider,true,1,25,\n"
                                  "a,divider,yes,7,30,\"two\nlines\"\n");
    EXPECT_TRUE(rows.errors.isEmpty());
    ASSERT_EQ(rows.profiles.size(), 2); // the short row is skipped without a message
    const auto &a = rows.profiles[0];
    EXPECT_EQ(a.id, QStringLiteral("a"));
    EXPECT_FALSE(a.config.autoPrintOnPayment); // only "true" is true
    EXPECT_EQ(a.config.port, 9100);
    EXPECT_EQ(a.receiptTemplate.logoHeightMm, 2.5);
    EXPECT_FALSE(a.config.usbDevicePath); // an empty cell is no value
    ASSERT_EQ(a.receiptTemplate.elements.size(), 2); // the element of no profile is ignored
    EXPECT_EQ(a.receiptTemplate.elements[0].type, ReceiptElementType::customText); // "qr" names no type
    EXPECT_TRUE(a.receiptTemplate.elements[0].visible);
    // An order of 1.5 is not cut to 1 but reads as 0. The size "x" falls back to 25.
    EXPECT_EQ(a.receiptTemplate.elements[0].order, 0);
    EXPECT_EQ(a.receiptTemplate.elements[0].qrSizeMm, 25.0);
    EXPECT_FALSE(a.receiptTemplate.elements[0].customText);
    EXPECT_EQ(a.receiptTemplate.elements[1].type, ReceiptElementType::divider);
    EXPECT_FALSE(a.receiptTemplate.elements[1].visible);
    EXPECT_EQ(a.receiptTemplate.elements[1].order, 7);
    EXPECT_EQ(a.receiptTemplate.elements[1].customText, QStringLiteral("two\nlines"));
    const auto &b = rows.profiles[1];
    EXPECT_EQ(b.id, QStringLiteral("b"));
    EXPECT_TRUE(b.config.autoPrintOnPayment);
    EXPECT_EQ(b.config.port, 9200);
    EXPECT_EQ(b.receiptTemplate.logoHeightMm, 20.0);
    EXPECT_EQ(b.config.usbDevicePath, QStringLiteral("/dev/lp1"));
    EXPECT_TRUE(b.receiptTemplate.elements.isEmpty());

    // A quoted ab directly followed by cd splits into ab and cd; the columns are found by name.
    const auto split = decodeBytes("[PROFILES]\nprofileName,configName,ipAddress\n\"ab\"cd,e\n");
    ASSERT_EQ(split.profiles.size(), 1);
    EXPECT_EQ(split.profiles[0].name, QStringLiteral("ab"));
    // The row has one comma but yields three cells, so it fills the three header columns and is
    // not dropped as short.
    EXPECT_EQ(split.profiles[0].config.name, QStringLiteral("cd"));
    EXPECT_EQ(split.profiles[0].config.ipAddress, QStringLiteral("e"));
    EXPECT_EQ(split.profiles[0].id, QString()); // no id is made up
}

TEST(ProfileFileCsv, FilesThatCannotBeRead) {
    // The first text is detected as CSV by its header but has no section marker. In the second an
    // x follows the marker: its start is enough for detection, while the reader wants it alone on
    // its line. The third holds a broken UTF-8 character.
    const struct {
        QByteArray bytes;
        QString error;
    } cases[] = {
        {"profileId,profileName\np,P\n", QStringLiteral("Missing [PROFILES] section")},
        {"\n[PROFILES]x\n[ELEMENTS]\n", QStringLiteral("Missing [PROFILES] section")},
        {"[PROFILES]\nprofileId\n\xC3\x28\n", QStringLiteral("CSV parse error: ")},
    };
    for (const auto &c : cases) {
        const auto read = decodeBytes(c.bytes);
        EXPECT_EQ(read.format, Format::csv);
        EXPECT_TRUE(read.profiles.isEmpty());
        ASSERT_EQ(read.errors.size(), 1);
        EXPECT_TRUE(read.errors[0].startsWith(c.error)) << read.errors[0].toStdString();
    }
    // Without a header record the section is empty.
    EXPECT_TRUE(decodeBytes("[PROFILES]").profiles.isEmpty());
    EXPECT_TRUE(decodeBytes("[PROFILES]").errors.isEmpty());
}

// A profile that carries no field at all takes every default of the text formats.
TEST(ProfileFileTextFormats, AProfileWithoutFieldsReadsAsTheDefaults) {
    // The formats differ in one default. In CSV autoPrintOnPayment is on just for the text "true",
    // so a missing column gives false; XML and YAML keep it on when the field is missing.
    const struct {
        Format format;
        QByteArray bytes;
        bool autoPrint;
    } cases[] = {
        {Format::csv, "[PROFILES]\nunknown\nx\n", false},
        {Format::xml, "<printerProfiles><profile></profile></printerProfiles>", true},
        {Format::yaml, "profiles:\n  - unknown: 1\n", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(enumName(c.format).toStdString());
        // Without times in the file the reader fills in the current time. The bound lies one
        // second back, so a time cut to whole seconds still passes.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const auto read = decodeBytes(c.bytes);
        EXPECT_EQ(read.format, c.format);
        EXPECT_TRUE(read.errors.isEmpty());
        ASSERT_EQ(read.profiles.size(), 1);
        const auto &p = read.profiles[0];
        EXPECT_EQ(p.name, QStringLiteral("Imported"));
        EXPECT_FALSE(p.isDefault);
        EXPECT_GE(p.createdAt, before);
        EXPECT_GE(p.updatedAt, before);
        PrinterConfig expected = PrinterConfig::defaultReceipt();
        expected.autoPrintOnPayment = c.autoPrint;
        EXPECT_EQ(p.config, expected);
        EXPECT_EQ(p.receiptTemplate, ReceiptTemplateEntity{});
        EXPECT_EQ(p.id.isEmpty(), c.format == Format::csv);
    }
}

// Two profiles of one file never replace each other when saved.
TEST(ProfileFileTextFormats, ProfilesWithoutAnIdGetIdsOfTheirOwn) {
    for (const QByteArray &bytes : {QByteArray("<printerProfiles><profile name=\"A\"></profile><profile name=\"B\"></profile>"),
                                    QByteArray("profiles:\n  - name: A\n  - name: B\n")}) {
        const auto read = decodeBytes(bytes);
        ASSERT_EQ(read.profiles.size(), 2) << bytes.toStdString();
        EXPECT_FALSE(read.profiles[0].id.isEmpty());
        EXPECT_NE(read.profiles[0].id, read.profiles[1].id);
    }
}

TEST(ProfileFileXml, PatternReadingOfBlocksTagsAndEntities) {
    // Mixes forms that count with forms that are passed over. Config and element tags have to end
    // in "/>": the first config and the blankLine element do not and have no effect. Attribute
    // values may hold line feeds, and type names are compared with case, so "Divider" is unknown
    // and becomes customText.
    const QByteArray text =
        "<profile name=\"A &amp;lt; &amp; &foo; &quot;q&quot;\" isDefault=\"yes\" createdAt=\"nonsense\">\n"
        "  <config name=\"first\">\n"
        "  <config port=\"9101\" autoPrintOnPayment=\"no\" bluetoothDeviceId=\"\" usbDevicePath=\"/a/b/c\" name=\"x\" name=\"y\"/>\n"
        "  <template showLogo=\"true\" logoHeightMm=\"abc\">\n"
        "    <element type=\"divider\" fontSize=\"\" letterSpacing=\"x\" lineSpacing=\"1.5\" order=\"2.0\" customText=\"\"/>\n"
        "    <element type=\"Divider\" customText=\"one\ntwo\"/>\n"
        "    <element type=\"blankLine\">\n"
        "  </template>\n"
        "</profile>\n"
        "<profile></profile>\n"
        "<profile id=\"never closed\">\n";
    const auto read = decodeBytes(text);
    EXPECT_EQ(read.format, Format::json); // no marker at the start: read as JSON
    const auto xml = PrinterProfileSerializer::decodeXml(text);
    EXPECT_EQ(xml.errors, QStringList{QStringLiteral("XML parse error: the profile opened on line 12 is never closed")});
    ASSERT_EQ(xml.profiles.size(), 2);
    const auto &p = xml.profiles[0];
    // Entities are replaced once and the result is not read again: "&amp;lt;" becomes "&lt;" and
    // stops there. An unknown entity and a bare ampersand stay as written.
    EXPECT_EQ(p.name, QStringLiteral("A &lt; & &foo; \"q\""));
    EXPECT_FALSE(p.isDefault);
    EXPECT_TRUE(p.config.autoPrintOnPayment); // only "false" turns it off
    EXPECT_EQ(p.config.port, 9101);
    EXPECT_EQ(p.config.bluetoothDeviceId, QString()); // empty stays empty text
    EXPECT_EQ(p.config.usbDevicePath, QStringLiteral("/a/b/c"));
    EXPECT_EQ(p.config.name, QStringLiteral("y")); // a name given twice keeps its last value
    EXPECT_TRUE(p.receiptTemplate.showLogo);
    EXPECT_EQ(p.receiptTemplate.logoHeightMm, 20.0);
    ASSERT_EQ(p.receiptTemplate.elements.size(), 2); // the tag without "/>" is no element
    const auto &divider = p.receiptTemplate.elements[0];
    EXPECT_EQ(divider.type, ReceiptElementType::divider);
    EXPECT_FALSE(divider.fontSize);
    EXPECT_FALSE(divider.letterSpacing);
    EXPECT_EQ(divider.lineSpacing, 1.5);
    // "2.0" is not accepted as a whole number, so the order is 0 and not 2.
    EXPECT_EQ(divider.order, 0);
    // An empty attribute is a value here, while an empty CSV cell is none. Comparing with
    // QString() tells them apart, since an optional without a value is not equal to it.
    EXPECT_EQ(divider.customText, QString());
    EXPECT_FALSE(divider.visible);
    EXPECT_EQ(p.receiptTemplate.elements[1].type, ReceiptElementType::customText);
    EXPECT_EQ(p.receiptTemplate.elements[1].customText, QStringLiteral("one\ntwo"));
    // Profiles without an id get ids of their own, so saving one never replaces the other.
    EXPECT_FALSE(p.id.isEmpty());
    EXPECT_NE(p.id, xml.profiles[1].id);
    EXPECT_EQ(xml.profiles[1].config.connectionType, PrinterConnectionType::network);
    EXPECT_EQ(xml.profiles[1].config.port, 9100);

    const auto broken = decodeBytes("<?xml version=\"1.0\"?>\xFF");
    EXPECT_EQ(broken.format, Format::xml);
    ASSERT_EQ(broken.errors.size(), 1);
    EXPECT_TRUE(broken.errors[0].startsWith(QStringLiteral("XML parse error: ")));
}

TEST(ProfileFileYaml, ScalarsOfTheSubset) {
    using profile_files::YamlParser;
    using Kind = profile_files::YamlValue::Kind;
    // The rows sit on the borders between kinds. "True" is text because case counts. Twenty nines
    // exceed a 64-bit integer and become a real, which QString::number writes as 1e+20. An unknown
    // escape such as \q keeps its backslash, and a lone quote is plain text. The flow list stays
    // text at this level, while a document with a filled flow collection is refused.
    const struct {
        const char *text;
        Kind kind;
        QString value; // the text, or the number written out
    } cases[] = {
        {"null", Kind::null, {}},
        {" ~ ", Kind::null, {}},
        {"", Kind::null, {}},
        {"true", Kind::boolean, "true"},
        {"True", Kind::text, "True"},
        {"\"a\\nb\\t\\\"c\\\\d\\qe\"", Kind::text, "a\nb\t\"c\\d\\qe"},
        {"'it''s'", Kind::text, "it's"},
        {"\"", Kind::text, "\""},
        {"-12", Kind::integer, "-12"},
        {"+7", Kind::integer, "7"},
        {"99999999999999999999", Kind::real, "1e+20"},
        {"1.5e3", Kind::real, "1500"},
        {"-.5", Kind::real, "-0.5"},
        {"-Infinity", Kind::real, "-inf"},
        {"0x10", Kind::text, "0x10"},
        {"[a, b]", Kind::text, "[a, b]"},
        {"a # b", Kind::text, "a # b"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto v = YamlParser::parseScalar(QString::fromUtf8(c.text));
        ASSERT_EQ(v.kind, c.kind);
        switch (c.kind) {
        case Kind::boolean: EXPECT_EQ(v.flag, c.value == QStringLiteral("true")); break;
        case Kind::integer: EXPECT_EQ(QString::number(v.integer), c.value); break;
        case Kind::real: EXPECT_EQ(std::isinf(v.real) ? QStringLiteral("-inf") : QString::number(v.real), c.value); break;
        case Kind::text: EXPECT_EQ(v.text, c.value); break;
        default: break;
        }
    }
}

// Skips format detection, so a text such as "- id: a" reaches the YAML reader whatever its start
// looks like.
ProfileDecodeResult yaml(const char *text) { return PrinterProfileSerializer::decodeYaml(QByteArray(text)); }

TEST(ProfileFileYaml, IndentationCommentsAndLineEnds) {
    // A quoted "4" serves as a number and a quoted "true" as a flag, while "soon" leaves
    // retryDelayMs at 2000. The words yes and no are plain text, so isDefault stays false and
    // autoPrintOnPayment stays true. A comment line is skipped, but a # behind a value belongs to
    // the value. "just text" is no mapping and is reported as element 0; "elements: none" passes
    // silently as an empty list.
    const char *doc = "# exported\n"
                      "version: 1\n"
                      "profiles:\n"
                      "  - id: a\n"
                      "    # a comment inside\n"
                      "    name: A # not a comment\n"
                      "    isDefault: yes\n"
                      "    config:\n"
                      "      port: 9100.7\n"
                      "      maxRetries: \"4\"\n"
                      "      retryDelayMs: soon\n"
                      "      autoPrintOnPayment: no\n"
                      "      usbDevicePath: \"\"\n"
                      "    template:\n"
                      "      showLogo: \"true\"\n"
                      "      logoHeightMm: 7\n"
                      "      elements:\n"
                      "        - just text\n"
                      "        - type: divider\n"
                      "          visible: true\n"
                      "          order: -3.9\n"
                      "  - name: B\n"
                      "    template:\n"
                      "      elements: none\n";
    for (bool crlf : {false, true}) {
        QByteArray bytes(doc);
        if (crlf) bytes.replace("\n", "\r\n");
        const auto read = PrinterProfileSerializer::decodeYaml(bytes);
        ASSERT_EQ(read.profiles.size(), 2);
        ASSERT_EQ(read.errors.size(), 1);
        EXPECT_TRUE(read.errors[0].startsWith(QStringLiteral("YAML element [0]: "))) << read.errors[0].toStdString();
        const auto &a = read.profiles[0];
        EXPECT_EQ(a.id, QStringLiteral("a"));
        EXPECT_EQ(a.name, QStringLiteral("A # not a comment"));
        EXPECT_FALSE(a.isDefault);
        EXPECT_EQ(a.config.port, 9100);
        EXPECT_EQ(a.config.maxRetries, 4);
        EXPECT_EQ(a.config.retryDelayMs, 2000);
        EXPECT_TRUE(a.config.autoPrintOnPayment);
        EXPECT_EQ(a.config.usbDevicePath, QString());
        EXPECT_TRUE(a.receiptTemplate.showLogo);
        EXPECT_EQ(a.receiptTemplate.logoHeightMm, 7.0);
        ASSERT_EQ(a.receiptTemplate.elements.size(), 1);
        EXPECT_EQ(a.receiptTemplate.elements[0].type, ReceiptElementType::divider);
        // Cut toward zero: -3.9 becomes -3, where rounding down would give -4.
        EXPECT_EQ(a.receiptTemplate.elements[0].order, -3);
        EXPECT_TRUE(read.profiles[1].receiptTemplate.elements.isEmpty());
        EXPECT_FALSE(read.profiles[1].id.isEmpty());
        EXPECT_NE(read.profiles[1].id, a.id);
    }
}

TEST(ProfileFileYaml, DocumentsThatCannotBeRead) {
    const QString notAList = QStringLiteral("Expected \"profiles\" list in YAML");
    const struct {
        const char *text;
        QString error;
        int profiles;
    } cases[] = {
        {"version: 1\nprofiles:\n", notAList, 0},
        {"profiles: 3\n", notAList, 0},
        {"- id: a\n", QStringLiteral("Expected a YAML mapping at root"), 0},
        {"profiles:\n  - id: a\n    config: 5\n  - id: b\n", QStringLiteral("YAML profile [0]: "), 1},
        {"profiles:\n  - plain\n  - id: b\n", QStringLiteral("YAML profile [0]: "), 1},
        {"profiles:\n  - id: a\n    config:\n      port: .nan\n      maxRetries: Infinity\n", QStringLiteral("YAML profile [0]: "), 0},
        {"profiles:\n  - id: a\n\xC3\x28\n", QStringLiteral("YAML parse error: "), 0},
        // What the reader cannot read is refused with its line, never stored as a wrong value.
        {"profiles:\n  - id: a\n    name: A\n      stray: x\n", QStringLiteral("YAML parse error: line 4: "), 0},
        {"profiles:\n  - id: a\n    name: &n A\n", QStringLiteral("YAML parse error: line 3: anchors"), 0},
        {"profiles:\n  - id: a\n    name: *n\n", QStringLiteral("YAML parse error: line 3: anchors"), 0},
        {"profiles:\n  - id: a\n    config: {port: 9101}\n", QStringLiteral("YAML parse error: line 3: lists"), 0},
        {"profiles:\n  - id: a\n    name: \"never\n      closed\n", QStringLiteral("YAML parse error: line 3: a quoted"), 0},
        {"profiles:\n  - id: a\n    name: \"A\" B\n", QStringLiteral("YAML parse error: line 3: text after"), 0},
        {"profiles:\n  - - a\n", QStringLiteral("YAML parse error: line 2: a list inside"), 0},
        {"profiles:\n  - id: a\n    config:\n        port: 1\n      name: x\n", QStringLiteral("YAML parse error: line 5: "), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = yaml(c.text);
        EXPECT_EQ(read.format, Format::yaml);
        EXPECT_EQ(read.profiles.size(), c.profiles);
        ASSERT_EQ(read.errors.size(), 1);
        EXPECT_TRUE(read.errors[0].startsWith(c.error)) << read.errors[0].toStdString();
        EXPECT_TRUE(read.warnings.isEmpty());
    }
}

// The forms other programs write: lists at their key's indentation, block texts, texts that
// go on over several lines, a document marker and empty flow collections.
TEST(ProfileFileYaml, FormsOtherProgramsWrite) {
    // Each value is set behind "name:", a key indented by 2, so its text has 4 blanks before it.
    // "|" keeps line breaks and ">" joins lines with a blank; "-" drops the final breaks, "+"
    // keeps them, and without a sign one is left. "|2-" puts the start of the text 2 beyond the
    // key, so of five blanks one remains. In double quotes a backslash at the line end swallows
    // the break.
    const struct {
        const char *name; // the lines under "name:" of the one profile, from its value on
        QString value;
    } cases[] = {
        {" |-\n    two\n      lines\n\n    # kept\n", "two\n  lines\n\n# kept"},
        {" |\n    clip\n\n\n", "clip\n"},
        {" |+\n    keep\n\n", "keep\n\n"},
        {" >-\n    folded\n    text\n\n    para\n", "folded text\npara"},
        {" |2-\n     indented\n", " indented"},
        {" \"first\n    second \\\n    third\\tend\"\n", "first second third\tend"},
        {" 'it''s\n\n    long'\n", "it's\nlong"},
        {" plain text\n    goes on\n", "plain text goes on"},
        {" \"\\x41\\u00e9\\U0001F600\\N\\_\\/\\e\"\n", QStringLiteral("A\u00e9\U0001F600\u0085\u00a0/\x1b")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Key isDefault comes after the value, so a text that runs on too far would swallow it and
        // fail the check below.
        const QByteArray doc = QByteArray("---\nprofiles:\n- id: a\n  template:\n    elements: []\n  config: {}\n  name:") +
                               c.name + "  isDefault: true\nversion: 1\n";
        const auto read = decodeBytes(doc);
        EXPECT_EQ(read.format, Format::yaml);
        EXPECT_TRUE(read.errors.isEmpty()) << read.errors.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(read.profiles.size(), 1);
        EXPECT_EQ(read.profiles[0].name, c.value);
        EXPECT_TRUE(read.profiles[0].isDefault);
        EXPECT_TRUE(read.profiles[0].receiptTemplate.elements.isEmpty());
    }
    const auto lists = yaml("profiles:\n- id: a\n  template:\n    elements:\n    - type: divider\n    - type: blankLine\n"
                            "- id: b\nversion: 1\n");
    // The inner list sits at the indentation of its key, too. "- id: b" stands four blanks further
    // out, so it has to close elements and template and continue the outer list.
    ASSERT_EQ(lists.profiles.size(), 2);
    EXPECT_EQ(lists.profiles[0].receiptTemplate.elements.size(), 2);
    EXPECT_EQ(lists.profiles[1].id, QStringLiteral("b"));
    // An item whose first key opens a block: the block belongs to that key.
    const auto nested = yaml("profiles:\n- config:\n    name: Bar\n  name: Till\n");
    ASSERT_EQ(nested.profiles.size(), 1);
    EXPECT_EQ(nested.profiles[0].config.name, QStringLiteral("Bar"));
    EXPECT_EQ(nested.profiles[0].name, QStringLiteral("Till"));
    EXPECT_TRUE(yaml("profiles: []\n").errors.isEmpty());
}

TEST(ProfileFileXml, NumericReferencesAreRead) {
    // 10 is a line feed and x41 an A. References that name no character stay as written: D83D is
    // half of a surrogate pair, 0 is not allowed in XML, and the last has no digits.
    const auto read = PrinterProfileSerializer::decodeXml(
        "<profile name=\"a&#10;b&#09;c&#13;&#x41;&apos;&#xD83D;&#0;&#;\"></profile>");
    ASSERT_EQ(read.profiles.size(), 1);
    EXPECT_EQ(read.profiles[0].name, QStringLiteral("a\nb\tc\rA'&#xD83D;&#0;&#;"));
}

// Refused fields are named, and the failure is said in words, not in the parser's own terms.
TEST(ProfileFileTextFormats, PortsOutsideTheRangeAndBrokenJsonAreNamed) {
    // YAML cuts a fraction before the range check, so 0.5 is reported as port 0. 99999999999 is
    // beyond 32 bits and must appear in full, not wrapped into some valid port. In [{"id": }] the
    // ninth character is the closing brace, found where a value was due.
    const struct {
        QByteArray bytes;
        QString error;
    } cases[] = {
        {"profiles:\n  - id: a\n    config:\n      port: 70000\n", "YAML profile [0]: port 70000 is outside 1\u201365535"},
        {"profiles:\n  - id: a\n    config:\n      port: 0.5\n", "YAML profile [0]: port 0 is outside 1\u201365535"},
        {"<printerProfiles><profile><config port=\"-1\"/></profile>", "XML profile parse: port -1 is outside 1\u201365535"},
        {"[PROFILES]\nprofileId,port\na,99999999999\n", "Profile row [0]: port 99999999999 is outside 1\u201365535"},
        {"[{\"id\": }]", "JSON parse error: the text is not valid JSON at line 1, column 9"},
        {"[\n  {\"id\": \"a\",", "JSON parse error: the text ends before the JSON is complete (line 2)"},
        {"", "JSON parse error: the file is empty"},
        {"[5]", "Profile [0]: expected a profile object, found number"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        const auto read = decodeBytes(c.bytes);
        EXPECT_TRUE(read.profiles.isEmpty());
        EXPECT_EQ(read.errors, QStringList{c.error});
        EXPECT_FALSE(read.errors.value(0).contains(QLatin1String("json.exception")));
    }
    auto profile = profile_file_fixtures::frontTill();
    // The writer does not check the range: 65536 goes into the JSON as it is, and the reader turns
    // it down.
    profile.config.port = 65536;
    const auto json = decodeBytes(profile_file_fixtures::encodeProfiles({profile}, Format::json));
    EXPECT_EQ(json.errors, QStringList{QStringLiteral("Profile [0]: port 65536 is outside 1\u201365535")});
}

// Nesting is capped: a deep file is a parse error, however deep, never a stack overflow.
TEST(ProfileFileYaml, DeepNestingIsAParseError) {
    for (int depth : {100, 5000}) {
        QByteArray text = "profiles:\n";
        // Each line is one blank deeper than the one before, which opens one more level. The
        // remainder sends the indentation back to 0 at i = 2000 and 4000, so no line has more than
        // 1999 blanks.
        for (int i = 1; i <= depth; ++i) text += QByteArray(i % 2000, ' ') + "k:\n";
        const auto read = PrinterProfileSerializer::decodeYaml(text);
        ASSERT_EQ(read.errors.size(), 1);
        EXPECT_TRUE(read.errors[0].startsWith(QStringLiteral("YAML parse error: ")));
    }
    // The counterpart below the cap: k0 and 39 keys under it, the last indented by 4 + 2 * 39 = 82
    // blanks. A profile has no such keys, and they are passed over without costing it.
    QByteArray fine = "profiles:\n  - id: a\n    k0:\n";
    for (int i = 1; i < 40; ++i) fine += QByteArray(4 + 2 * i, ' ') + "k:\n";
    EXPECT_EQ(PrinterProfileSerializer::decodeYaml(fine).profiles.size(), 1);
}

// Files no profile set comes from: each is refused as a whole, in words that name the fault,
// never read as no profiles or as a profile made of what happened to match.
TEST(ProfileFileTextFormats, BrokenAndOutsizedFilesAreRefusedInWords) {
    // About 4,000,000 bytes stay under 4 * 1024 * 1024 = 4,194,304, so the limit on a single cell
    // is what refuses this file. The marker is record 1, the header 2 and the row with the big
    // cell 3.
    const QByteArray bigCell = "[PROFILES]\nprofileId,profileName\np1," + QByteArray(4'000'000, 'x') + "\n";
    const QByteArray wideHeader = "[PROFILES]\n" + QByteArray("c,").repeated(300'000) + "\na\nb\n";
    // Takes the size as shown in the message, in units of 1024 * 1024 bytes: 5,000,000 times the
    // eight bytes of "<profile" plus 17 for the root tag is 40,000,017 bytes, or 38.1 MB.
    const auto tooLarge = [](const char *megabytes) {
        return QStringLiteral("The file is too large for a printer profile file (%1 MB; at most 4 MB).")
            .arg(QLatin1String(megabytes));
    };
    const struct {
        const char *what;
        QByteArray bytes;
        Format format;
        QString error;
    } cases[] = {
        {"truncated XML", "<?xml version=\"1.0\"?>\n<printer_profiles><profile><name>x", Format::xml,
         QStringLiteral("XML parse error: the profile opened on line 2 is never closed")},
        {"tags cut short", "<printerProfiles>\n" + QByteArray("<profile").repeated(300'000), Format::xml,
         QStringLiteral("XML parse error: the file ends inside a tag opened on line 2; it may be cut short")},
        {"unclosed tags at size", "<printerProfiles>" + QByteArray("<profile").repeated(5'000'000), Format::xml,
         tooLarge("38.1")},
        {"deep nesting", "<printerProfiles>" + QByteArray("<a>").repeated(500'000), Format::xml,
         QStringLiteral("XML parse error: elements nest deeper than 32 levels (line 1)")},
        {"CSV unclosed quote", "[PROFILES]\nprofileId,profileName\np1,\"Front\np2,Back\n", Format::csv,
         QStringLiteral("CSV parse error: the quoted cell opened on line 3 is never closed")},
        {"CSV huge field", bigCell, Format::csv,
         QStringLiteral("CSV parse error: record 3 has a cell of 4000000 characters; a profile field holds at most "
                        "65536")},
        {"CSV wide header", wideHeader, Format::csv,
         QStringLiteral("CSV parse error: record 2 has 300001 columns; a profile file has at most 64")},
        {"YAML tab indent", "profiles:\n\t- id: a\n\t  name: Till\n", Format::yaml,
         QStringLiteral("YAML parse error: line 2: indented with a tab; YAML indents with spaces only")},
        {"oversized CSV", "[PROFILES]\nprofileId\n" + QByteArray("p\n").repeated(2'200'000), Format::csv,
         tooLarge("4.2")},
        {"oversized YAML", "profiles:\n" + QByteArray("  - id: p\n").repeated(500'000), Format::yaml,
         tooLarge("4.8")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A file refused for its size carries no format prefix here; the XML reader called by
        // itself puts "XML parse error: " before the same words.
        const auto read = decodeBytes(c.bytes);
        EXPECT_EQ(read.format, c.format);
        EXPECT_TRUE(read.profiles.isEmpty());
        EXPECT_EQ(read.errors, QStringList{c.error});
    }
    // Each reader refuses such a file itself, however it is reached.
    EXPECT_EQ(Serializer::decodeXml("<printerProfiles>" + QByteArray(5'000'000, ' ')).errors,
              QStringList{QStringLiteral("XML parse error: ") + tooLarge("4.8")});
    // At the limit a file is still read.
    QByteArray atLimit = encodeProfiles({frontTill()}, Format::xml);
    // Blanks fill the file up to exactly the limit, which is still allowed, and change nothing in
    // what is read. The export has to be smaller than the limit, or the count goes negative.
    atLimit.append(QByteArray(kMaxProfileFileBytes - atLimit.size(), ' '));
    const auto read = decodeBytes(atLimit);
    EXPECT_TRUE(read.errors.isEmpty()) << read.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(read.profiles.size(), 1);
}

} // namespace
} // namespace pos
