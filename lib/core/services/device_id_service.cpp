#include "core/services/device_id_service.h"

#include <QDebug>
#include <QRandomGenerator>

#include <array>

namespace {
std::shared_ptr<DeviceIdService> &current() {
    static std::shared_ptr<DeviceIdService> service;
    return service;
}
} // namespace

QCoro::Task<std::shared_ptr<DeviceIdService>> DeviceIdService::init(std::shared_ptr<Preferences> preferences) {
    if (auto existing = current()) co_return existing;
    if (!preferences) throw DeviceIdError("[DeviceIdService] no preference store");

    const QString key = QString::fromLatin1(kPreferenceKey);
    QString id = preferences->getString(key).value_or(QString());
    if (id.isEmpty()) {
        id = generateUuidV4();
        if (!preferences->setString(key, id)) {
            qWarning() << "[DeviceIdService] could not save the installation id";
            throw DeviceIdError("[DeviceIdService] could not save the installation id");
        }
    }
    // A second init that raced this one may have set the instance meanwhile; the first one wins.
    if (!current()) current() = std::shared_ptr<DeviceIdService>(new DeviceIdService(id));
    // QCoro moves from a non-const lvalue given to co_return: hand it a copy, not the static.
    auto service = current();
    co_return service;
}

std::shared_ptr<DeviceIdService> DeviceIdService::instance() { return current(); }

void DeviceIdService::resetForTests() { current().reset(); }

QString DeviceIdService::generateUuidV4() {
    // QRandomGenerator::system() draws from the operating system's cryptographic source.
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    std::array<quint8, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<quint8>(words[i / 4] >> (8 * (i % 4)));
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    bytes[8] = (bytes[8] & 0x3F) | 0x80;

    QString out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += QLatin1Char('-');
        out += QStringLiteral("%1").arg(uint(bytes[i]), 2, 16, QLatin1Char('0'));
    }
    return out;
}
