/*
 * Checks the rules for sending print data over Bluetooth LE: how UUIDs are brought to one form,
 * how many bytes fit one write, how a stream is cut, and which characteristic receives it. The
 * functions under test take plain values and return plain values, so no radio or device is needed.
 * Normalised UUIDs underlie the choice of target and the order of the service search, because
 * devices and tables spell the same UUID differently.
 */
#include "core/platform/ble_write_plan.h"

#include <gtest/gtest.h>

namespace {

// Completes eight hex digits with the fixed tail of the Bluetooth base UUID, in lower case, which
// is the form normalizedBleUuid returns.
QString base(const char *shortForm) {
    return QString::fromLatin1(shortForm) + QStringLiteral("-0000-1000-8000-00805f9b34fb");
}

TEST(BleWritePlanTest, UuidsAreNormalisedSoDevicesAndTablesCompare) {
    EXPECT_EQ(normalizedBleUuid(QStringLiteral("18F0")), base("000018f0"));
    EXPECT_EQ(normalizedBleUuid(QStringLiteral("0x2af1")), base("00002af1"));
    EXPECT_EQ(normalizedBleUuid(QStringLiteral("{E7810A71-73AE-499D-8C15-FAA9AEF0C3F2}")),
              QStringLiteral("e7810a71-73ae-499d-8c15-faa9aef0c3f2"));
    // Text that isn't a UUID gives an empty string, not the text itself.
    EXPECT_EQ(normalizedBleUuid(QStringLiteral("printer")), QString());
}

struct SizeCase {
    int mtu;
    int payload;
};

TEST(BleWritePlanTest, PayloadFollowsTheMtu) {
    // The payload is the MTU less the 3 bytes of the ATT write header: 185 gives 182. It is held
    // between 20 and 512, so 22 gives 20 and not 19, and 517 gives 512 and not 514. An unknown
    // MTU, -1 or 0, counts as the smallest.
    const SizeCase cases[] = {{-1, 20}, {0, 20}, {22, 20}, {23, 20}, {185, 182}, {247, 244}, {517, 512}, {1024, 512}};
    for (const auto &c : cases) EXPECT_EQ(blePayloadSize(c.mtu), c.payload) << "mtu " << c.mtu;
}

struct PlanCase {
    const char *name;
    int size;
    bool longData;
    BleWriteMode mode;
    int mtu;
    QList<int> pieces;
};

TEST(BleWritePlanTest, StreamsAreSplitIntoWritesThatFitTheLink) {
    const auto ack = BleWriteMode::withResponse;
    const auto noAck = BleWriteMode::withoutResponse;
    // 25 pieces of 20 bytes make 500, and the last 13 complete the 513.
    QList<int> twentySixPieces(25, 20);
    twentySixPieces.append(13);
    // An acknowledged stream is cut only when it is marked as long data and exceeds one payload:
    // 513 bytes at MTU 185 become 182 + 182 + 149. Without acknowledgement the payload is a hard
    // bound, whatever the mark says. An empty stream gives no writes at all, not one empty write.
    const PlanCase cases[] = {
        {"nothing to send", 0, true, ack, 185, {}},
        {"short stream, one write", 5, false, ack, -1, {5}},
        {"512 acknowledged bytes go as one long write", 512, false, ack, -1, {512}},
        {"long data on an unknown MTU: 20-byte pieces", 513, true, ack, -1, twentySixPieces},
        {"long data on a negotiated MTU", 513, true, ack, 185, {182, 182, 149}},
        {"long data that fits one payload still goes whole", 100, true, ack, 185, {100}},
        {"exact multiple of the payload", 40, true, ack, 23, {20, 20}},
        // A command write longer than the payload would be refused by the stack.
        {"unacknowledged stream beyond one payload is split anyway", 512, false, noAck, 185, {182, 182, 148}},
        {"unacknowledged stream within one payload", 20, false, noAck, -1, {20}},
    };
    for (const auto &c : cases) {
        QByteArray bytes(c.size, '\0');
        // The pattern repeats every 251 bytes, which matches none of the piece sizes, so full
        // pieces that were swapped or repeated would show in the joined stream.
        for (int i = 0; i < c.size; ++i) bytes[i] = char(i % 251);
        const QList<QByteArray> writes = planBleWrites(bytes, c.longData, c.mode, c.mtu);
        QList<int> sizes;
        QByteArray joined;
        for (const auto &w : writes) {
            sizes.append(int(w.size()));
            joined += w;
        }
        EXPECT_EQ(sizes, c.pieces) << c.name;
        EXPECT_EQ(joined, bytes) << c.name << ": the pieces must rebuild the stream in order";
    }
}

struct TargetCase {
    const char *name;
    QList<BleCharacteristicInfo> characteristics;
    std::optional<BleWriteTarget> expected;
};

TEST(BleWritePlanTest, PrintDataGoesToThePrinterServicesWritableCharacteristic) {
    const QString vendor = QStringLiteral("0000abf0-0000-1000-8000-00805f9b34fb");
    const QString issc = QStringLiteral("49535343-fe7d-4ae5-8fa9-9fafd205e455");
    const QString isscNotify = QStringLiteral("49535343-1e4d-4bd9-ba61-23c647249616");
    const QString isscData = QStringLiteral("49535343-8841-43f4-a8d4-ecbe34729bb3");
    const auto ack = BleWriteMode::withResponse;
    const auto noAck = BleWriteMode::withoutResponse;
    // The two flags say whether a characteristic accepts writes with and without a response; with
    // both set, the acknowledged mode is chosen. A known printer service or data characteristic
    // beats the order of the list. Among unknown ones the order decides, even over the mode: abf2
    // is taken although abf3 offers acknowledged writes. The result carries normalised UUIDs, so
    // "18F0" comes back in its full form.
    const TargetCase cases[] = {
        {"nothing writable",
         {{base("000018f0"), base("00002af0"), false, false}},
         std::nullopt},
        {"known printer service beats a vendor service listed first",
         {{vendor, base("0000abf1"), true, false}, {QStringLiteral("18F0"), QStringLiteral("2AF1"), true, true}},
         BleWriteTarget{base("000018f0"), base("00002af1"), ack}},
        {"known data characteristic beats a writable control one listed first",
         {{issc, isscNotify, true, false}, {issc, isscData, false, true}},
         BleWriteTarget{issc, isscData, noAck}},
        {"unknown service: first writable characteristic, unacknowledged when that is all it offers",
         {{vendor, base("0000abf1"), false, false}, {vendor, base("0000abf2"), false, true},
          {vendor, base("0000abf3"), true, false}},
         BleWriteTarget{vendor, base("0000abf2"), noAck}},
        {"writable device name in generic access is never chosen",
         {{base("00001800"), base("00002a00"), true, false}, {base("0000180a"), base("00002a29"), true, false}},
         std::nullopt},
        {"standard services are passed over for a vendor one",
         {{base("00001800"), base("00002a00"), true, false}, {vendor, base("0000abf1"), true, false}},
         BleWriteTarget{vendor, base("0000abf1"), ack}},
    };
    for (const auto &c : cases) EXPECT_EQ(chooseBleWriteTarget(c.characteristics), c.expected) << c.name;
}

TEST(BleWritePlanTest, ServiceSearchPutsKnownPrinterServicesFirstAndDropsStandardOnes) {
    const QString vendor = QStringLiteral("{0000ABF0-0000-1000-8000-00805F9B34FB}");
    // 18f0 leads although ffe0 is listed before it, so known services follow a ranking of their
    // own. The vendor service comes after them, 1800 and 180a are dropped, and the two spellings
    // of 18f0 count once.
    EXPECT_EQ(bleServiceSearchOrder({QStringLiteral("1800"), vendor, QStringLiteral("ffe0"), QStringLiteral("180a"),
                                     QStringLiteral("18f0"), QStringLiteral("18F0")}),
              (QStringList{base("000018f0"), base("0000ffe0"), base("0000abf0")}));
}

} // namespace
