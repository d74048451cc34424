/*
 * Works out how a print stream reaches a Bluetooth LE printer, as pure functions over UUID text
 * and sizes. chooseBleWriteTarget ranks the listed services through bleServiceSearchOrder, then
 * picks one characteristic and a write mode; planBleWrites takes a mode and the link's MTU and
 * cuts the bytes to fit. UUIDs from the device are normalised before they are compared, because
 * the table of known services holds lower-case 128-bit text.
 */
#include "core/platform/ble_write_plan.h"

#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace {

constexpr int kMinimumMtu = 23;
constexpr int kAttHeader = 3;
constexpr int kMaxAttributeValue = 512;

const QString kBaseSuffix = QStringLiteral("-0000-1000-8000-00805f9b34fb");

struct KnownPrinterService {
    QString service;
    QString dataCharacteristic;
};

// Services that cheap thermal printers use for their data channel, with the characteristic
// that takes the print stream (a service often also has notify-only or control characteristics).
const QList<KnownPrinterService> &knownPrinterServices() {
    static const QList<KnownPrinterService> services = {
        {QStringLiteral("000018f0") + kBaseSuffix, QStringLiteral("00002af1") + kBaseSuffix},
        {QStringLiteral("e7810a71-73ae-499d-8c15-faa9aef0c3f2"), QStringLiteral("bef8d6c9-9c21-4c9e-b632-bd58c1009f9f")},
        {QStringLiteral("49535343-fe7d-4ae5-8fa9-9fafd205e455"), QStringLiteral("49535343-8841-43f4-a8d4-ecbe34729bb3")},
        {QStringLiteral("6e400001-b5a3-f393-e0a9-e50e24dcca9e"), QStringLiteral("6e400002-b5a3-f393-e0a9-e50e24dcca9e")},
        {QStringLiteral("0000ff00") + kBaseSuffix, QStringLiteral("0000ff02") + kBaseSuffix},
        {QStringLiteral("0000ffe0") + kBaseSuffix, QStringLiteral("0000ffe1") + kBaseSuffix},
    };
    return services;
}

// The index doubles as a rank: bleServiceSearchOrder sorts by it, so the table's order decides
// which known service is tried first. Expects normalised text; -1 means not in the table.
int knownIndex(const QString &service) {
    const auto &known = knownPrinterServices();
    for (int i = 0; i < known.size(); ++i)
        if (known[i].service == service) return i;
    return -1;
}

bool isStandardService(const QString &service) {
    // 0000 18xx -0000-1000-8000-00805f9b34fb
    return service.startsWith(QStringLiteral("000018")) && service.endsWith(kBaseSuffix);
}

bool writable(const BleCharacteristicInfo &c) { return c.canWrite || c.canWriteWithoutResponse; }

} // namespace

QString normalizedBleUuid(const QString &uuid) {
    QString text = uuid.trimmed().toLower();
    if (text.startsWith(QLatin1String("0x"))) text = text.mid(2);
    static const QRegularExpression shortForm(QStringLiteral("^[0-9a-f]{4}$|^[0-9a-f]{8}$"));
    // "FFE0" is "ffe0" by now and becomes "0000ffe0" plus the base suffix.
    if (shortForm.match(text).hasMatch()) return text.rightJustified(8, QLatin1Char('0')) + kBaseSuffix;
    const QUuid parsed = QUuid::fromString(text);
    // Unparsable text and the all-zero UUID both give a null QUuid, so both come back empty.
    if (parsed.isNull()) return {};
    return parsed.toString(QUuid::WithoutBraces);
}

QStringList bleServiceSearchOrder(const QStringList &serviceUuids) {
    QStringList known;
    QStringList others;
    for (const QString &raw : serviceUuids) {
        const QString service = normalizedBleUuid(raw);
        if (service.isEmpty() || known.contains(service) || others.contains(service)) continue;
        // The table is asked first because 18f0 also matches the standard 0x18xx pattern and would
        // otherwise be dropped.
        if (knownIndex(service) >= 0)
            known.append(service);
        else if (!isStandardService(service))
            others.append(service);
    }
    std::stable_sort(known.begin(), known.end(),
                     [](const QString &a, const QString &b) { return knownIndex(a) < knownIndex(b); });
    return known + others;
}

std::optional<BleWriteTarget> chooseBleWriteTarget(const QList<BleCharacteristicInfo> &characteristics) {
    QStringList services;
    for (const auto &c : characteristics) services.append(c.serviceUuid);
    for (const QString &service : bleServiceSearchOrder(services)) {
        const int known = knownIndex(service);
        const BleCharacteristicInfo *chosen = nullptr;
        for (const auto &c : characteristics) {
            if (normalizedBleUuid(c.serviceUuid) != service || !writable(c)) continue;
            // The known data characteristic wins even when another writable one was listed
            // earlier, which is kept only as the fallback. The check on known comes first so that
            // -1 never indexes the table.
            if (known >= 0 && normalizedBleUuid(c.uuid) == knownPrinterServices()[known].dataCharacteristic) {
                chosen = &c;
                break;
            }
            if (!chosen) chosen = &c;
        }
        if (chosen)
            return BleWriteTarget{service, normalizedBleUuid(chosen->uuid),
                                  chosen->canWrite ? BleWriteMode::withResponse : BleWriteMode::withoutResponse};
    }
    return std::nullopt;
}

int blePayloadSize(int mtu) {
    // An MTU of 0 gives 20 here; below, 185 gives 182 and 517 gives 512 rather than 514.
    if (mtu < kMinimumMtu) return kMinimumMtu - kAttHeader;
    return std::min(mtu - kAttHeader, kMaxAttributeValue);
}

QList<QByteArray> planBleWrites(const QByteArray &bytes, bool longData, BleWriteMode mode, int mtu) {
    if (bytes.isEmpty()) return {};
    const int payload = blePayloadSize(mtu);
    // An acknowledged write may exceed the payload: at MTU 23, 300 bytes without longData stay one
    // write with response but become 15 pieces of 20 without.
    const int single = mode == BleWriteMode::withResponse ? kMaxAttributeValue : payload;
    if (!longData && bytes.size() <= single) return {bytes};
    QList<QByteArray> writes;
    // Rounds up: 45 bytes at payload 20 reserve 3 slots, and mid shortens the last piece to 5.
    writes.reserve((bytes.size() + payload - 1) / payload);
    for (qsizetype at = 0; at < bytes.size(); at += payload) writes.append(bytes.mid(at, payload));
    return writes;
}
