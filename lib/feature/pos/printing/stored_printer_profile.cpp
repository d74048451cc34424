/*
 * Converts printer profiles between the entity, a flat record holding configuration and template
 * as JSON text, and numbered-field bytes. Saving runs fromEntity and then encode; loading runs
 * decode and then toEntity. Decoding checks only that fields exist and have the right type, so
 * unreadable JSON text surfaces later, when config or toEntity parses it.
 */
#include "feature/pos/printing/stored_printer_profile.h"

#include "core/errors/app_exception.h"
#include "core/services/field_record.h"
#include "feature/pos/printing/printing_json.h"

#include <nlohmann/json.hpp>

namespace pos {

namespace {

// The result refers into `fields`, which must outlive it. A missing field and a wrongly typed one
// give different messages.
const Json &field(const Json &fields, int number, bool (Json::*isType)() const noexcept, const char *type) {
    const std::string key = std::to_string(number);
    if (!fields.contains(key))
        throw field_record::FormatError("printer profile record lacks field " + key);
    const Json &value = fields.at(key);
    if (!(value.*isType)())
        throw field_record::FormatError("printer profile record field " + key + " is not " + type);
    return value;
}

QString text(const Json &fields, int number) {
    return json::qstr(field(fields, number, &Json::is_string, "a text").get<std::string>());
}

// A number stored as floating point, such as 5.0, is refused rather than converted.
qint64 integer(const Json &fields, int number) {
    const Json &value = field(fields, number, &Json::is_number_integer, "an integer");
    return value.get<qint64>();
}

// Milliseconds, rounded towards minus infinity.
qint64 floorMs(const QDateTime &time) { return time.toMSecsSinceEpoch(); }

QDateTime localTime(qint64 ms) {
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(ms);
    if (!time.isValid()) throw JsonReadError(QStringLiteral("Printer profile time is out of range"));
    return time;
}

// Text that fails to parse and valid JSON of another kind, such as an array, end in the same
// error.
Json parseObject(const QString &text, const char *what) {
    auto parsed = json::tryParse(text.toUtf8());
    if (!parsed || !parsed->is_object())
        throw JsonReadError(QStringLiteral("Stored printer profile %1 is not a JSON object").arg(QString::fromUtf8(what)));
    return *parsed;
}

} // namespace

// The values are matched to the record's members by position, so this list must follow their
// declaration order; swapping two texts would still compile.
StoredPrinterProfile StoredPrinterProfile::fromEntity(const PrinterProfileEntity &profile) {
    return {profile.id,
            profile.name,
            QString::fromUtf8(json::dump(toJson(profile.config))),
            QString::fromUtf8(json::dump(toJson(profile.receiptTemplate))),
            profile.isDefault,
            floorMs(profile.createdAt),
            floorMs(profile.updatedAt)};
}

// Parses the configuration text alone, so a broken template does not prevent reading it.
PrinterConfig StoredPrinterProfile::config() const { return printerConfigFromJson(parseObject(configJson, "config")); }

PrinterProfileEntity StoredPrinterProfile::toEntity() const {
    PrinterProfileEntity profile;
    profile.id = id;
    profile.name = name;
    profile.config = config();
    profile.receiptTemplate = receiptTemplateEntityFromJson(parseObject(templateJson, "template"));
    profile.isDefault = isDefault;
    profile.createdAt = localTime(createdAtMs);
    profile.updatedAt = localTime(updatedAtMs);
    return profile;
}

// The JSON texts are carried over without being parsed, so this also works on a record whose texts
// cannot be read.
StoredPrinterProfile StoredPrinterProfile::withDefault(bool isDefault, qint64 updatedAtMs) const {
    StoredPrinterProfile next = *this;
    next.isDefault = isDefault;
    next.updatedAtMs = updatedAtMs;
    return next;
}

// The keys are the stored format: giving a number another meaning would make existing records
// misread or fail. Numbers and types must agree with decode.
QByteArray StoredPrinterProfileAdapter::encode(const StoredPrinterProfile &record) const {
    Json fields = Json::object();
    fields["0"] = json::str(record.id);
    fields["1"] = json::str(record.name);
    fields["2"] = json::str(record.configJson);
    fields["3"] = json::str(record.templateJson);
    fields["4"] = record.isDefault;
    fields["5"] = record.createdAtMs;
    fields["6"] = record.updatedAtMs;
    return field_record::encode(fields);
}

// The first missing or mistyped field throws, so a partly filled record is never returned.
StoredPrinterProfile StoredPrinterProfileAdapter::decode(const QByteArray &bytes) const {
    const Json fields = field_record::decode(bytes);
    StoredPrinterProfile record;
    record.id = text(fields, 0);
    record.name = text(fields, 1);
    record.configJson = text(fields, 2);
    record.templateJson = text(fields, 3);
    record.isDefault = field(fields, 4, &Json::is_boolean, "a boolean").get<bool>();
    record.createdAtMs = integer(fields, 5);
    record.updatedAtMs = integer(fields, 6);
    return record;
}

} // namespace pos
