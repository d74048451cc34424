#include "feature/pos/printing/printer_profile_entity.h"

#include "core/errors/app_exception.h"

#include <atomic>
#include <chrono>

namespace pos {

namespace {

QDateTime requireTime(const Json &json, const char *key) {
    const QString text = json::requireString(json, key);
    // A text without a zone is local time.
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        throw JsonReadError(QStringLiteral("Printer profile \"%1\" is not a date-time").arg(QString::fromUtf8(key)));
    return time;
}

std::string timeText(const QDateTime &time) { return json::str(time.toString(Qt::ISODateWithMs)); }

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

PrinterProfileEntity PrinterProfileEntity::fromJson(const Json &json) {
    if (!json.is_object()) throw JsonReadError(QStringLiteral("Printer profile is not an object"));
    PrinterProfileEntity profile;
    profile.id = json::requireString(json, "id");
    profile.name = json::requireString(json, "name");
    profile.config = PrinterConfig::fromJson(json::requireObject(json, "config"));
    profile.receiptTemplate = ReceiptTemplateEntity::fromJson(json::requireObject(json, "template"));
    if (json::hasValue(json, "isDefault")) profile.isDefault = json::requireBool(json, "isDefault");
    profile.createdAt = requireTime(json, "createdAt");
    profile.updatedAt = requireTime(json, "updatedAt");
    return profile;
}

Json PrinterProfileEntity::toJson() const {
    Json out = Json::object();
    out["id"] = json::str(id);
    out["name"] = json::str(name);
    out["config"] = config.toJson();
    out["template"] = receiptTemplate.toJson();
    out["isDefault"] = isDefault;
    out["createdAt"] = timeText(createdAt);
    out["updatedAt"] = timeText(updatedAt);
    return out;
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
