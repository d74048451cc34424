/*
 * Pins down what exporting printer profiles writes in JSON, CSV, XML, YAML and binary, and what
 * importing those bytes gives back. The byte tests compare a whole encoded file with a literal, so
 * a changed key order, indent or number format fails them even if the result still parses. The
 * round-trip test then sends the same kind of data through a file on disk and compares entities.
 * No decode call is told the format: it is found from the bytes and reported in the result. Tests
 * that need the checksum or a progress callback await PrinterProfileSerializer directly, while the
 * others use the shorter encodeProfiles and decodeBytes.
 */
#include "feature/pos/printing/printer_profile_serializer.h"
#include "feature/pos/printing/printing_json.h"
#include "profile_file_fixtures.h"
#include "support/log_capture.h"

#include <QXmlStreamReader>
#include <QtEndian>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace pos {
namespace {

using namespace profile_file_fixtures;
using testing_support::await;
using Format = ProfileExportFormat;

// The order matters: the first test pairs these by index with its lists of extensions and labels.
// The loops over all formats start here too, so a format missing from this list is not covered by
// them.
const QList<Format> kAllFormats{Format::json, Format::csv, Format::xml, Format::yaml, Format::binary};

TEST(ProfileExportFormats, NamesExtensionsAndLabelsInOfferOrder) {
    const QStringList extensions{"json", "csv", "xml", "yaml", "orp"};
    const QStringList labels{"JSON", "CSV", "XML", "YAML", "Binary (.orp)"};
    // Both expected lists are read with the index of kAllFormats, so all three must have the same
    // length and order. A sixth format needs an entry in each, or the index runs past the end.
    for (int i = 0; i < kAllFormats.size(); ++i) {
        EXPECT_EQ(fileExtension(kAllFormats[i]), extensions[i]);
        EXPECT_EQ(label(kAllFormats[i]), labels[i]);
    }
    // enumText puts the type name before the value, unlike the bare lower-case extension and the
    // display label checked above.
    EXPECT_EQ(enumText(Format::binary), QStringLiteral("ProfileExportFormat.binary"));
}

TEST(ProfileFileCrc, IsTheZlibChecksum) {
    // 0xCBF43926 is the well-known check value of the common CRC-32 for the nine digits. A variant
    // with another polynomial, start value or final XOR would give a different number.
    EXPECT_EQ(PrinterProfileSerializer::crc32("123456789"), 0xCBF43926u);
    // Empty input is valid and gives 0 rather than an error.
    EXPECT_EQ(PrinterProfileSerializer::crc32(QByteArray()), 0u);
}

TEST(ProfileFileBytes, AnEmptyListInEveryFormat) {
    // With no profiles the binary file is 12 bytes: the eight-byte header directly followed by the
    // four-byte checksum, with no block between them. The space in the literal only separates the
    // two for the reader, because fromHex skips characters that are not hex digits.
    EXPECT_EQ(encodeProfiles({}, Format::binary), QByteArray::fromHex("4F52500100010000 11F9BCC6"));
    EXPECT_EQ(encodeProfiles({}, Format::json), QByteArray("[]"));
    EXPECT_EQ(encodeProfiles({}, Format::xml),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<printerProfiles version=\"1\">\n</printerProfiles>\n"));
    EXPECT_EQ(encodeProfiles({}, Format::yaml), QByteArray("version: 1\nprofiles:\n"));
    // An empty CSV still has its section title and column row. Only the start is compared here;
    // the full header is pinned by the one-profile test.
    EXPECT_TRUE(encodeProfiles({}, Format::csv).startsWith("[PROFILES]\nprofileId,"));

    // An empty binary file is a valid result, not a failed read: the format is recognised and
    // neither errors nor warnings are raised.
    const auto empty = decodeBytes(encodeProfiles({}, Format::binary));
    EXPECT_EQ(empty.format, Format::binary);
    EXPECT_TRUE(empty.profiles.isEmpty());
    EXPECT_TRUE(empty.errors.isEmpty());
    EXPECT_TRUE(empty.warnings.isEmpty());
    // Even with nothing but a header or an empty array, the bytes must be enough to tell these
    // three formats apart. For YAML this test checks only the bytes written, not the reading.
    for (Format format : {Format::json, Format::csv, Format::xml}) {
        const auto read = decodeBytes(encodeProfiles({}, format));
        EXPECT_EQ(read.format, format);
        EXPECT_TRUE(read.profiles.isEmpty() && read.errors.isEmpty()) << enumName(format).toStdString();
    }
}

TEST(ProfileFileBytes, CsvOfOneProfile) {
    // The file has two sections divided by a blank line, and each element row names its owner in
    // the first column, here p-1. Unset values become empty cells, so port 9100 is followed by
    // five empty cells before autoPrintOnPayment. A text with a comma or quote is wrapped in
    // quotes with inner quotes doubled: Hi, "you" becomes "Hi, ""you""". There is no column for
    // the JSON keys profile, labelDpi, fallbackCharset, invertLabelBitmap and receiptOutputMode.
    EXPECT_EQ(encodeProfiles({frontTill()}, Format::csv),
              QByteArray("[PROFILES]\n"
                         "profileId,profileName,isDefault,createdAt,updatedAt,configName,paperWidth,connectionType,"
                         "printerLanguage,ipAddress,port,bluetoothDeviceId,bluetoothDeviceName,bluetoothServiceUuid,"
                         "bluetoothCharacteristicUuid,usbDevicePath,autoPrintOnPayment,maxRetries,retryDelayMs,showLogo,"
                         "logoHeightMm\n"
                         "p-1,Front till,true,2026-01-02T03:04:05.678,2026-01-03T10:00:00.000,Default Printer,mm80,"
                         "network,escPos,192.168.1.50,9100,,,,,,true,3,2000,false,20.0\n"
                         "\n"
                         "[ELEMENTS]\n"
                         "profileId,type,visible,order,inputValue,customText,imagePath,alignment,bold,doubleHeight,"
                         "fontSize,fontFamily,fontColor,letterSpacing,lineSpacing,lineStyle,qrDataSource,qrSizeMm,"
                         "qrCustomData,imageWidthMm,imageHeightMm\n"
                         "p-1,customText,true,0,,\"Hi, \"\"you\"\"\",,center,false,false,,,,,,solid,transactionId,25.0,,,\n"));
}

TEST(ProfileFileBytes, XmlOfOneProfileIsWellFormed) {
    const QByteArray xml = encodeProfiles({frontTill()}, Format::xml);
    // Unset values are left out as whole attributes, which is why no Bluetooth or USB attribute
    // appears, while false and 0 are still written. Whole-number sizes keep their decimal, as in
    // 20.0.
    EXPECT_EQ(xml, QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<printerProfiles version=\"1\">\n"
                              "  <profile\n"
                              "    id=\"p-1\"\n"
                              "    name=\"Front till\"\n"
                              "    isDefault=\"true\"\n"
                              "    createdAt=\"2026-01-02T03:04:05.678\"\n"
                              "    updatedAt=\"2026-01-03T10:00:00.000\">\n"
                              "    <config name=\"Default Printer\" paperWidth=\"mm80\" connectionType=\"network\" "
                              "printerLanguage=\"escPos\" ipAddress=\"192.168.1.50\" port=\"9100\" "
                              "autoPrintOnPayment=\"true\" maxRetries=\"3\" retryDelayMs=\"2000\"/>\n"
                              "    <template showLogo=\"false\" logoHeightMm=\"20.0\">\n"
                              "      <element type=\"customText\" visible=\"true\" order=\"0\" alignment=\"center\" "
                              "bold=\"false\" doubleHeight=\"false\" customText=\"Hi, &quot;you&quot;\" lineStyle=\"solid\" "
                              "qrDataSource=\"transactionId\" qrSizeMm=\"25.0\"/>\n"
                              "    </template>\n"
                              "  </profile>\n"
                              "</printerProfiles>\n"));

    const QByteArray awkward = encodeProfiles({frontTill(), awkwardReceipt(), usbLabel()}, Format::xml);
    // The ampersand must be escaped before the other characters, or the entities just written
    // would be escaped again. A name that already contains the text &lt; has to come out as
    // &amp;lt; so that a reader returns those same four characters and not a bare less-than sign.
    // The apostrophe, # and colon need no escape inside double quotes.
    EXPECT_TRUE(awkward.contains("name=\"Bar, &quot;east&quot; &amp; &lt;west&gt; &amp;lt; it's # 1: true\""));
    // Qt's own parser judges the output here, so a mistake shared by the project's writer and
    // reader would still show up.
    QXmlStreamReader reader(awkward);
    int profiles = 0;
    // atEnd also turns true after a parse error, so the loop ends on broken XML as well. That is
    // why hasError is checked afterwards, before the count is trusted. The name comparison is
    // exact, so the printerProfiles root is not counted.
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("profile")) ++profiles;
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(profiles, 3);
}

TEST(ProfileFileBytes, YamlOfOneProfile) {
    // Strings are quoted only where the plain form could be misread: the timestamps and the IP
    // address get quotes, Front till and p-1 do not. The custom text is quoted too, with its inner
    // quotes escaped by a backslash. As in XML, unset fields are left out, so a missing key means
    // no value.
    EXPECT_EQ(encodeProfiles({frontTill()}, Format::yaml),
              QByteArray("version: 1\n"
                         "profiles:\n"
                         "  - id: p-1\n"
                         "    name: Front till\n"
                         "    isDefault: true\n"
                         "    createdAt: \"2026-01-02T03:04:05.678\"\n"
                         "    updatedAt: \"2026-01-03T10:00:00.000\"\n"
                         "    config:\n"
                         "      name: Default Printer\n"
                         "      paperWidth: mm80\n"
                         "      connectionType: network\n"
                         "      printerLanguage: escPos\n"
                         "      ipAddress: \"192.168.1.50\"\n"
                         "      port: 9100\n"
                         "      autoPrintOnPayment: true\n"
                         "      maxRetries: 3\n"
                         "      retryDelayMs: 2000\n"
                         "    template:\n"
                         "      showLogo: false\n"
                         "      logoHeightMm: 20.0\n"
                         "      elements:\n"
                         "        - type: customText\n"
                         "          visible: true\n"
                         "          order: 0\n"
                         "          alignment: center\n"
                         "          bold: false\n"
                         "          doubleHeight: false\n"
                         "          customText: \"Hi, \\\"you\\\"\"\n"
                         "          lineStyle: solid\n"
                         "          qrDataSource: transactionId\n"
                         "          qrSizeMm: 25.0\n"));
}

TEST(ProfileFileBytes, PrettyJsonWithoutEnvelope) {
    // The top level is a bare array with no version key, unlike XML and YAML, and there is no
    // newline after the closing bracket. Keys keep the order in which they are written, id before
    // name before config, so building this with a JSON type that sorts its keys would break the
    // comparison.
    EXPECT_EQ(encodeProfiles({frontTill()}, Format::json),
              QByteArray("[\n"
                         "  {\n"
                         "    \"id\": \"p-1\",\n"
                         "    \"name\": \"Front till\",\n"
                         "    \"config\": {\n"
                         "      \"name\": \"Default Printer\",\n"
                         "      \"profile\": \"receipt\",\n"
                         "      \"paperWidth\": \"mm80\",\n"
                         "      \"connectionType\": \"network\",\n"
                         "      \"printerLanguage\": \"escPos\",\n"
                         "      \"labelDpi\": 300,\n"
                         "      \"ipAddress\": \"192.168.1.50\",\n"
                         "      \"port\": 9100,\n"
                         "      \"fallbackCharset\": \"UTF-8\",\n"
                         "      \"autoPrintOnPayment\": true,\n"
                         "      \"invertLabelBitmap\": false,\n"
                         "      \"maxRetries\": 3,\n"
                         "      \"retryDelayMs\": 2000,\n"
                         "      \"receiptOutputMode\": \"thermalCommand\"\n"
                         "    },\n"
                         "    \"template\": {\n"
                         "      \"elements\": [\n"
                         "        {\n"
                         "          \"type\": \"customText\",\n"
                         "          \"visible\": true,\n"
                         "          \"customText\": \"Hi, \\\"you\\\"\",\n"
                         "          \"alignment\": \"center\",\n"
                         "          \"bold\": false,\n"
                         "          \"doubleHeight\": false,\n"
                         "          \"order\": 0,\n"
                         "          \"lineStyle\": \"solid\",\n"
                         "          \"qrDataSource\": \"transactionId\",\n"
                         "          \"qrSizeMm\": 25.0\n"
                         "        }\n"
                         "      ],\n"
                         "      \"showLogo\": false,\n"
                         "      \"logoHeightMm\": 20.0\n"
                         "    },\n"
                         "    \"isDefault\": true,\n"
                         "    \"createdAt\": \"2026-01-02T03:04:05.678\",\n"
                         "    \"updatedAt\": \"2026-01-03T10:00:00.000\"\n"
                         "  }\n"
                         "]"));
}

TEST(ProfileFileBytes, BinaryBlocksHoldCompactProfileJsonAndEndInTheirCrc) {
    // Encoded directly, because the result carries the checksum next to the bytes and both are
    // compared below.
    const auto encoded = await(PrinterProfileSerializer::encode({frontTill()}, Format::binary));
    const QByteArray &bytes = encoded.bytes;
    // The block is the profile's ordinary JSON dumped without an indent, so a change to toJson
    // changes the binary file as well.
    const QByteArray block = QByteArray::fromStdString(toJson(frontTill()).dump());
    // Header of 8, length of 4, the block, then the checksum of 4. This stops the test on a
    // mismatch, since the reads below use fixed offsets into the bytes.
    ASSERT_EQ(bytes.size(), 8 + 4 + block.size() + 4);
    // Compared with the header of the empty file, only the last byte differs: 00 for no profile,
    // 01 for one.
    EXPECT_EQ(bytes.left(8), QByteArray::fromHex("4F52500100010001"));
    // The length is big-endian and counts the block alone, without itself or the checksum.
    EXPECT_EQ(qFromBigEndian<quint32>(bytes.constData() + 8), static_cast<quint32>(block.size()));
    EXPECT_EQ(bytes.mid(12, block.size()), block);
    // A space after a key's colon or a line break would mean that indented JSON had been written.
    EXPECT_FALSE(block.contains("\": ") || block.contains('\n'));
    EXPECT_EQ(encoded.crc, qFromBigEndian<quint32>(bytes.constData() + bytes.size() - 4));
    // The checksum covers everything before it, header and length included, so it has to be
    // computed last.
    EXPECT_EQ(encoded.crc, PrinterProfileSerializer::crc32(bytes.left(bytes.size() - 4)));
}

// Round trips go through a real file, as the settings screens export and import them.
TEST(ProfileFileRoundTrip, EveryFormatThroughAFileKeepsWhatItCarries) {
    QTemporaryDir dir;
    const QList<PrinterProfileEntity> profiles{awkwardReceipt(), usbLabel(), frontTill()};
    for (Format format : kAllFormats) {
        SCOPED_TRACE(enumName(format).toStdString());
        const QString path = dir.filePath(QStringLiteral("profiles.") + fileExtension(format));
        {
            // The inner scope closes the file before it is opened for reading. QFile buffers its
            // writes, so without the scope the read could find an empty or short file.
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(encodeProfiles(profiles, format));
        }
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const auto read = decodeBytes(in.readAll());
        // Only the contents are passed on, so the file extension plays no part in recognising the
        // format.
        EXPECT_EQ(read.format, format);
        EXPECT_TRUE(read.errors.isEmpty()) << read.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(read.warnings.isEmpty());
        // Stops here on a wrong count, because the loop below indexes both lists.
        ASSERT_EQ(read.profiles.size(), profiles.size());
        // JSON and binary hold the full profile JSON, so the entity must come back equal. CSV, XML
        // and YAML leave out some config fields, so for them the expected value is the profile as
        // it looks after that loss.
        const bool whole = format == Format::json || format == Format::binary;
        for (int i = 0; i < profiles.size(); ++i)
            EXPECT_EQ(read.profiles[i], whole ? profiles[i] : asTextFormatsReadIt(profiles[i])) << i;
    }
}

TEST(ProfileFileProgress, EachProfileThenOneWhole) {
    const QList<PrinterProfileEntity> two{frontTill(), usbLabel()};
    for (Format format : kAllFormats) {
        QList<double> calls;
        await(PrinterProfileSerializer::encode(two, format, [&calls](double v) { calls.append(v); }));
        // The share is the part of the progress spent on the profiles; the final 1.0 comes when
        // the file is complete. For two profiles, binary reports 0.425, 0.85, 1.0 and the others
        // report 0.45, 0.9, 1.0.
        const double share = format == Format::binary ? 0.85 : 0.9;
        // The doubles are compared exactly. Halving loses no precision, but the encoder's
        // arithmetic must give the very same values.
        EXPECT_EQ(calls, (QList<double>{0.5 * share, share, 1.0})) << enumName(format).toStdString();

        calls.clear();
        // With no profiles there is no step to report, yet the closing 1.0 must still arrive, or a
        // progress bar would never fill.
        await(PrinterProfileSerializer::encode({}, format, [&calls](double v) { calls.append(v); }));
        EXPECT_EQ(calls, QList<double>{1.0});
    }
    QList<double> calls;
    // Input that matches no format also ends with a single 1.0, so a caller can rely on it after a
    // failure.
    await(PrinterProfileSerializer::decode("not a profile file", [&calls](double v) { calls.append(v); }));
    EXPECT_EQ(calls, QList<double>{1.0});
}

TEST(ProfileFileLog, NamesTheFormatSizesAndErrors) {
    // Created before the calls below, since it is their messages that are looked up.
    testing_support::LogCapture log;
    const QByteArray bytes = encodeProfiles({frontTill()}, Format::yaml);
    decodeBytes(bytes);
    // Valid JSON, but its one entry is a number and not a profile. That gives the single error
    // expected in the last message.
    decodeBytes("[1]");
    EXPECT_TRUE(log.contains(QStringLiteral("Encoding 1 profile(s) as yaml")));
    EXPECT_TRUE(log.contains(QStringLiteral("Encoded %1 bytes").arg(bytes.size())));
    EXPECT_TRUE(log.contains(QStringLiteral("Decoding %1 bytes as yaml").arg(bytes.size())));
    EXPECT_TRUE(log.contains(QStringLiteral("Decoded 1 profile(s)")));
    EXPECT_TRUE(log.contains(QStringLiteral("Decode completed with 1 error(s)")));
}

} // namespace
} // namespace pos
