/*
 * Maps the printing records to and from JSON. The printer configuration, label settings and
 * receipt elements are driven by tables whose entries pair a key with a read and a write function,
 * both generated from one member pointer, so the two directions cannot drift apart. The receipt
 * template and the profile are mapped by hand and nest those smaller records. Readers start from a
 * record with defaults and overwrite what the JSON supplies. An exception from a nested record
 * passes through the outer readers, so one wrong value rejects the whole profile.
 */
#include "feature/pos/printing/printing_json.h"

#include "core/errors/app_exception.h"
#include "feature/pos/printing/print_enum_names.h"

#include <nlohmann/json.hpp>

#include <array>
#include <type_traits>

namespace pos {

namespace {

// A JSON value read as a name: anything but matching text (absent, misspelt, another type) gives none.
template <class E>
std::optional<E> enumFromJson(const Json &object, const char *key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    // The is_string test must come first, because get_ref throws for a value of another type. It
    // refers to the stored string without copying it.
    return enumFromName<E>(it->template get_ref<const std::string &>());
}

// Lets jsonField choose at compile time between the rules for optional and plain members.
template <class T>
struct IsOptionalField : std::false_type {};
template <class T>
struct IsOptionalField<std::optional<T>> : std::true_type {};

// Strict for the JSON type: missing or null gives none, another type throws.
template <class T>
std::optional<T> readJsonValue(const Json &j, const char *key) {
    // Enumerations are the lenient case: a number under such a key gives none instead of an error,
    // so a plain field keeps its default.
    if constexpr (std::is_enum_v<T>) {
        return enumFromJson<T>(j, key);
    } else if constexpr (std::is_same_v<T, QString>) {
        return json::optString(j, key);
    } else if constexpr (std::is_same_v<T, bool>) {
        return json::optBool(j, key);
    } else if constexpr (std::is_same_v<T, int>) {
        const auto value = json::optInteger(j, key);
        return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
    } else {
        // A member of an unsupported type stops compilation here instead of being read as a
        // number. The condition depends on T, so it is only judged for types that reach this
        // branch.
        static_assert(std::is_same_v<T, double>);
        return json::optNumber(j, key);
    }
}

// Enumerations are stored by name, so reordering the enumerators leaves stored records valid,
// while renaming one makes its old text unknown to the reader.
template <class T>
Json writeJsonValue(const T &value) {
    if constexpr (std::is_enum_v<T>)
        return json::str(enumName(value));
    else if constexpr (std::is_same_v<T, QString>)
        return json::str(value);
    else
        return value;
}

// One key of a record: a plain field keeps what the record holds when the key is absent; an
// optional field takes what is there (none when absent) and is written only when it holds a value.
template <class R>
struct JsonField {
    // Not owned; the tables pass string literals, which live as long as the program.
    const char *key;
    // Plain function pointers keep the entry usable in constexpr tables, with no allocation per
    // field.
    void (*read)(const Json &, const char *, R &);
    void (*write)(Json &, const char *, const R &);
};

// Splits a pointer to a data member into its record and its field type: &PrinterConfig::port gives
// PrinterConfig and the declared type of port. The general template has no definition, so other
// types fail to compile.
template <class>
struct JsonFieldMember;
template <class R, class T>
struct JsonFieldMember<T R::*> {
    using Record = R;
    using Type = T;
};

// The member is a template argument and not a function parameter, so the lambdas capture nothing
// and can convert to the function pointers of JsonField.
template <auto Member>
constexpr JsonField<typename JsonFieldMember<decltype(Member)>::Record> jsonField(const char *key) {
    using R = typename JsonFieldMember<decltype(Member)>::Record;
    using T = typename JsonFieldMember<decltype(Member)>::Type;
    if constexpr (IsOptionalField<T>::value) {
        return {key,
                [](const Json &j, const char *k, R &r) { r.*Member = readJsonValue<typename T::value_type>(j, k); },
                [](Json &j, const char *k, const R &r) {
                    // The test asks whether a value is held, so an optional that holds false or 0
                    // is still written.
                    if (r.*Member) j[k] = writeJsonValue(*(r.*Member));
                }};
    } else {
        return {key,
                [](const Json &j, const char *k, R &r) {
                    // Presence decides here, not the value: a stored false or 0 does replace the
                    // default.
                    if (auto value = readJsonValue<T>(j, k)) r.*Member = std::move(*value);
                },
                [](Json &j, const char *k, const R &r) { j[k] = writeJsonValue(r.*Member); }};
    }
}

// The first field that throws ends the loop and leaves the record partly filled. The readers below
// fill a local record, so a partial one is not returned.
template <class R, std::size_t N>
void readJsonFields(const Json &j, const std::array<JsonField<R>, N> &fields, R &record) {
    for (const auto &f : fields) f.read(j, f.key, record);
}

template <class R, std::size_t N>
Json writeJsonFields(const std::array<JsonField<R>, N> &fields, const R &record) {
    // Starting from an object gives {} instead of null when no field writes anything.
    Json j = Json::object();
    for (const auto &f : fields) f.write(j, f.key, record);
    return j;
}

// The size must equal the number of entries. Too many entries fail to compile, but a size of 20
// with 19 entries would add one with null function pointers, which readJsonFields would then call.
constexpr std::array<JsonField<PrinterConfig>, 19> kConfigFields{{
    jsonField<&PrinterConfig::name>("name"),
    jsonField<&PrinterConfig::profile>("profile"),
    jsonField<&PrinterConfig::paperWidth>("paperWidth"),
    jsonField<&PrinterConfig::connectionType>("connectionType"),
    jsonField<&PrinterConfig::printerLanguage>("printerLanguage"),
    jsonField<&PrinterConfig::labelDpi>("labelDpi"),
    jsonField<&PrinterConfig::ipAddress>("ipAddress"),
    jsonField<&PrinterConfig::port>("port"),
    jsonField<&PrinterConfig::bluetoothDeviceId>("bluetoothDeviceId"),
    jsonField<&PrinterConfig::bluetoothDeviceName>("bluetoothDeviceName"),
    jsonField<&PrinterConfig::bluetoothServiceUuid>("bluetoothServiceUuid"),
    jsonField<&PrinterConfig::bluetoothCharacteristicUuid>("bluetoothCharacteristicUuid"),
    jsonField<&PrinterConfig::usbDevicePath>("usbDevicePath"),
    jsonField<&PrinterConfig::fallbackCharset>("fallbackCharset"),
    jsonField<&PrinterConfig::autoPrintOnPayment>("autoPrintOnPayment"),
    jsonField<&PrinterConfig::invertLabelBitmap>("invertLabelBitmap"),
    jsonField<&PrinterConfig::maxRetries>("maxRetries"),
    jsonField<&PrinterConfig::retryDelayMs>("retryDelayMs"),
    jsonField<&PrinterConfig::receiptOutputMode>("receiptOutputMode"),
}};

// The key texts are the stored format, while the member names are free to change. After a key is
// renamed here, records stored under the old key read as if it were absent.
constexpr std::array<JsonField<ProductLabelConfig>, 28> kLabelFields{{
    jsonField<&ProductLabelConfig::size>("size"),
    jsonField<&ProductLabelConfig::barcodeType>("barcodeType"),
    jsonField<&ProductLabelConfig::layout>("layout"),
    jsonField<&ProductLabelConfig::showBarcode>("showBarcode"),
    jsonField<&ProductLabelConfig::showBarcodeText>("showBarcodeText"),
    jsonField<&ProductLabelConfig::showPrice>("showPrice"),
    jsonField<&ProductLabelConfig::showUsdPrice>("showUsdPrice"),
    jsonField<&ProductLabelConfig::showKhrPrice>("showKhrPrice"),
    jsonField<&ProductLabelConfig::usdToKhrRate>("usdToKhrRate"),
    jsonField<&ProductLabelConfig::showSku>("showSku"),
    jsonField<&ProductLabelConfig::showWeight>("showWeight"),
    jsonField<&ProductLabelConfig::showStoreName>("showStoreName"),
    jsonField<&ProductLabelConfig::showExpiry>("showExpiry"),
    jsonField<&ProductLabelConfig::showOrigin>("showOrigin"),
    jsonField<&ProductLabelConfig::showAlignmentGuides>("showAlignmentGuides"),
    jsonField<&ProductLabelConfig::marginMm>("marginMm"),
    jsonField<&ProductLabelConfig::barcodeHeightDots>("barcodeHeightDots"),
    jsonField<&ProductLabelConfig::showProductName>("showProductName"),
    jsonField<&ProductLabelConfig::priceFontWeight>("priceFontWeight"),
    jsonField<&ProductLabelConfig::priceTextAlign>("priceTextAlign"),
    jsonField<&ProductLabelConfig::nameFontWeight>("nameFontWeight"),
    jsonField<&ProductLabelConfig::nameTextAlign>("nameTextAlign"),
    jsonField<&ProductLabelConfig::nameMaxLines>("nameMaxLines"),
    jsonField<&ProductLabelConfig::globalHorizontalAlign>("globalHorizontalAlign"),
    jsonField<&ProductLabelConfig::globalVerticalAlign>("globalVerticalAlign"),
    jsonField<&ProductLabelConfig::useManualAlignment>("useManualAlignment"),
    jsonField<&ProductLabelConfig::manualHorizontalOffsetMm>("manualHorizontalOffsetMm"),
    jsonField<&ProductLabelConfig::manualVerticalOffsetMm>("manualVerticalOffsetMm"),
}};

// Stored label settings without a key read differently from a new configuration here.
ProductLabelConfig labelConfigOfAbsentKeys() {
    // Fields not assigned below keep the initial values of ProductLabelConfig.
    ProductLabelConfig c;
    c.showBarcodeText = true;
    c.showSku = true;
    c.showStoreName = true;
    c.showAlignmentGuides = true;
    c.marginMm = 3.0;
    return c;
}

// The "order" value is only carried along: receiptTemplateEntityFromJson keeps the elements in the
// sequence of the array and does not sort by it.
constexpr std::array<JsonField<ReceiptTemplateElement>, 20> kElementFields{{
    jsonField<&ReceiptTemplateElement::type>("type"),
    jsonField<&ReceiptTemplateElement::visible>("visible"),
    jsonField<&ReceiptTemplateElement::inputValue>("inputValue"),
    jsonField<&ReceiptTemplateElement::customText>("customText"),
    jsonField<&ReceiptTemplateElement::imagePath>("imagePath"),
    jsonField<&ReceiptTemplateElement::alignment>("alignment"),
    jsonField<&ReceiptTemplateElement::bold>("bold"),
    jsonField<&ReceiptTemplateElement::doubleHeight>("doubleHeight"),
    jsonField<&ReceiptTemplateElement::order>("order"),
    jsonField<&ReceiptTemplateElement::fontSize>("fontSize"),
    jsonField<&ReceiptTemplateElement::fontFamily>("fontFamily"),
    jsonField<&ReceiptTemplateElement::fontColor>("fontColor"),
    jsonField<&ReceiptTemplateElement::letterSpacing>("letterSpacing"),
    jsonField<&ReceiptTemplateElement::lineSpacing>("lineSpacing"),
    jsonField<&ReceiptTemplateElement::lineStyle>("lineStyle"),
    jsonField<&ReceiptTemplateElement::qrDataSource>("qrDataSource"),
    jsonField<&ReceiptTemplateElement::qrSizeMm>("qrSizeMm"),
    jsonField<&ReceiptTemplateElement::qrCustomData>("qrCustomData"),
    jsonField<&ReceiptTemplateElement::imageWidthMm>("imageWidthMm"),
    jsonField<&ReceiptTemplateElement::imageHeightMm>("imageHeightMm"),
}};

QDateTime requireProfileTime(const Json &json, const char *key) {
    const QString text = json::requireString(json, key);
    // A text without a zone is local time.
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    // fromString reports failure through an invalid value instead of an exception, so without this
    // test an unreadable text would pass as a time.
    if (!time.isValid())
        throw JsonReadError(QStringLiteral("Printer profile \"%1\" is not a date-time").arg(QString::fromUtf8(key)));
    return time;
}

// Uses the format that requireProfileTime reads, so milliseconds survive the round trip.
std::string profileTimeText(const QDateTime &time) { return json::str(time.toString(Qt::ISODateWithMs)); }

} // namespace

PrinterConfig printerConfigFromJson(const Json &json) {
    if (!json.is_object()) throw JsonReadError(QStringLiteral("printer configuration: expected an object"));
    // An empty object is accepted: plain fields keep the defaults of PrinterConfig and optional
    // ones end up empty.
    PrinterConfig c;
    readJsonFields(json, kConfigFields, c);
    return c;
}

Json toJson(const PrinterConfig &config) { return writeJsonFields(kConfigFields, config); }

ProductLabelConfig productLabelConfigFromJson(const Json &json) {
    if (!json.is_object()) throw JsonReadError(QStringLiteral("label settings: expected an object"));
    // These values must be set before the table is read, so that stored keys win. An empty object
    // gives marginMm 3.0, while one holding "marginMm": 1.5 gives 1.5; the reverse order would
    // overwrite the stored 1.5.
    ProductLabelConfig c = labelConfigOfAbsentKeys();
    readJsonFields(json, kLabelFields, c);
    return c;
}

Json toJson(const ProductLabelConfig &config) { return writeJsonFields(kLabelFields, config); }

ReceiptTemplateElement receiptTemplateElementFromJson(const Json &json) {
    if (!json.is_object()) throw JsonReadError(QStringLiteral("receipt template: an element must be an object"));
    // An element whose type name is unknown is still returned, so the list keeps its length.
    ReceiptTemplateElement e;
    readJsonFields(json, kElementFields, e);
    return e;
}

Json toJson(const ReceiptTemplateElement &element) { return writeJsonFields(kElementFields, element); }

ReceiptTemplateEntity receiptTemplateEntityFromJson(const Json &json) {
    if (!json.is_object()) throw JsonReadError(QStringLiteral("receipt template: expected an object"));
    ReceiptTemplateEntity t;
    // A null pointer here means there is no list to read, and the template simply has no elements.
    if (const Json *elements = json::optArray(json, "elements")) {
        // An element that throws is not skipped: if the third of five is not an object, the whole
        // template is refused.
        for (const Json &entry : *elements) t.elements.append(receiptTemplateElementFromJson(entry));
    }
    // The fallbacks for this key and the next are spelled out here, so changing the initial values
    // in ReceiptTemplateEntity does not change how older records read.
    t.showLogo = json::optBool(json, "showLogo").value_or(false);
    t.logoHeightMm = json::optNumber(json, "logoHeightMm").value_or(20.0);
    return t;
}

Json toJson(const ReceiptTemplateEntity &receiptTemplate) {
    // A template without elements is written with an empty array, so the key is present in each
    // written template.
    Json list = Json::array();
    for (const auto &e : receiptTemplate.elements) list.push_back(toJson(e));
    Json j = Json::object();
    j["elements"] = std::move(list);
    j["showLogo"] = receiptTemplate.showLogo;
    j["logoHeightMm"] = receiptTemplate.logoHeightMm;
    return j;
}

PrinterProfileEntity printerProfileEntityFromJson(const Json &json) {
    if (!json.is_object()) throw JsonReadError(QStringLiteral("Printer profile is not an object"));
    PrinterProfileEntity profile;
    // Required keys are read in turn and the first failure ends the reading, so a record lacking
    // both id and name is reported for its id only.
    profile.id = json::requireString(json, "id");
    profile.name = json::requireString(json, "name");
    // The object itself is required, but its keys are not: "config": {} passes and gives a default
    // configuration.
    profile.config = printerConfigFromJson(json::requireObject(json, "config"));
    profile.receiptTemplate = receiptTemplateEntityFromJson(json::requireObject(json, "template"));
    // The one optional key at this level: without a value the entity keeps its initial setting,
    // but a value that is present must be a boolean.
    if (json::hasValue(json, "isDefault")) profile.isDefault = json::requireBool(json, "isDefault");
    profile.createdAt = requireProfileTime(json, "createdAt");
    profile.updatedAt = requireProfileTime(json, "updatedAt");
    return profile;
}

// The JSON and binary exports both write this form, so a key changed here must change in
// printerProfileEntityFromJson too, or exported files no longer read back.
Json toJson(const PrinterProfileEntity &profile) {
    Json out = Json::object();
    out["id"] = json::str(profile.id);
    out["name"] = json::str(profile.name);
    out["config"] = toJson(profile.config);
    out["template"] = toJson(profile.receiptTemplate);
    out["isDefault"] = profile.isDefault;
    out["createdAt"] = profileTimeText(profile.createdAt);
    out["updatedAt"] = profileTimeText(profile.updatedAt);
    return out;
}

} // namespace pos
