/*
 * Checks that damaged profile files make the readers return a result instead of throwing. The test
 * encodes two profiles in each format, then cuts the bytes short, flips bits or swaps the end for
 * random bytes, and finally tries pure noise. Each input goes through readAllWays, which gives it
 * to all five readers, whatever format it came from, and to the detecting decode.
 */
#include "feature/pos/printing/printer_profile_serializer.h"
#include "profile_file_fixtures.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace pos {
namespace {

using namespace profile_file_fixtures;
using Format = ProfileExportFormat;
using Reader = ProfileDecodeResult (*)(const QByteArray &);

// The size is explicit: with a row missing, the last entry would hold a null function pointer.
const std::array<std::pair<Format, Reader>, 5> kReaders{{
    {Format::json, &PrinterProfileSerializer::decodeJson},
    {Format::csv, &PrinterProfileSerializer::decodeCsv},
    {Format::xml, &PrinterProfileSerializer::decodeXml},
    {Format::yaml, &PrinterProfileSerializer::decodeYaml},
    {Format::binary, &PrinterProfileSerializer::decodeBinary},
}};

// Every reader, and decode with its own detection, gives a result of its format for the bytes.
void readAllWays(const QByteArray &bytes) {
    for (const auto &[format, reader] : kReaders) {
        ProfileDecodeResult result;
        // A failed ASSERT leaves only this helper, so the test goes on with its next input.
        ASSERT_NO_THROW(result = reader(bytes)) << enumName(format).toStdString();
        EXPECT_EQ(result.format, format);
        if (format != Format::binary) EXPECT_TRUE(result.warnings.isEmpty());
    }
    ProfileDecodeResult detected;
    ASSERT_NO_THROW(detected = decodeBytes(bytes));
    EXPECT_EQ(detected.format, PrinterProfileSerializer::detectFormat(bytes));
}

// A fixed seed and bounded counts: the same inputs on every run.
TEST(ProfileFileFuzz, TruncatedFlippedAndRandomInputsAlwaysGiveAResult) {
    QRandomGenerator random(20260117);
    const QList<PrinterProfileEntity> profiles{awkwardReceipt(), usbLabel()};
    for (Format format : {Format::json, Format::csv, Format::xml, Format::yaml, Format::binary}) {
        SCOPED_TRACE(enumName(format).toStdString());
        const QByteArray valid = encodeProfiles(profiles, format);
        // The upper bound of bounded is exclusive; the added 1 lets the whole file occur as well
        // as the empty one.
        for (int i = 0; i < 40; ++i) readAllWays(valid.left(random.bounded(static_cast<int>(valid.size()) + 1)));
        for (int i = 0; i < 60; ++i) {
            QByteArray flipped = valid;
            // Each round flips a single bit, for example 0x61 ^ 0x08 gives 0x69; a repeated
            // position can undo an earlier flip.
            for (int flips = 1 + random.bounded(4); flips > 0; --flips)
                flipped[random.bounded(static_cast<int>(flipped.size()))] ^= static_cast<char>(1 << random.bounded(8));
            readAllWays(flipped);
        }
        for (int i = 0; i < 30; ++i) {
            // Random bytes after a real head, so every reader gets past its first checks.
            QByteArray tail(random.bounded(200), '\0');
            for (auto &byte : tail) byte = static_cast<char>(random.bounded(256));
            // No added 1 here, so at least the last valid byte is cut off before the tail.
            readAllWays(valid.left(random.bounded(static_cast<int>(valid.size()))) + tail);
        }
    }
    for (int i = 0; i < 50; ++i) {
        QByteArray noise(random.bounded(600), '\0');
        for (auto &byte : noise) byte = static_cast<char>(random.bounded(256));
        readAllWays(noise);
    }
}

} // namespace
} // namespace pos
