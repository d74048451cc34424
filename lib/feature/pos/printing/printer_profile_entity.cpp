#include "feature/pos/printing/printer_profile_entity.h"

#include <atomic>
#include <chrono>

namespace pos {

namespace {

qint64 nowMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

QString idAt(qint64 micros) {
    static std::atomic<qint64> counter{0};
    return QString::number(micros) + QLatin1Char('-') + QString::number(counter++);
}

} // namespace

QString PrinterProfileEntity::newId() { return idAt(nowMicros()); }

PrinterProfileEntity PrinterProfileEntity::create(PrinterConfig config, QString name) {
    const qint64 micros = nowMicros();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(micros / 1000);
    PrinterProfileEntity profile;
    profile.id = idAt(micros);
    profile.name = std::move(name);
    profile.config = std::move(config);
    profile.receiptTemplate = ReceiptTemplateEntity::defaults();
    profile.isDefault = false;
    profile.createdAt = now;
    profile.updatedAt = now;
    return profile;
}

PrinterProfileEntity PrinterProfileEntity::copyWith(const Changes &changes) const {
    PrinterProfileEntity next = *this;
    if (changes.id) next.id = *changes.id;
    if (changes.name) next.name = *changes.name;
    if (changes.config) next.config = *changes.config;
    if (changes.receiptTemplate) next.receiptTemplate = *changes.receiptTemplate;
    if (changes.isDefault) next.isDefault = *changes.isDefault;
    if (changes.createdAt) next.createdAt = *changes.createdAt;
    if (changes.updatedAt) next.updatedAt = *changes.updatedAt;
    return next;
}

} // namespace pos
