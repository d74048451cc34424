/*
 * Reads and writes records through tables of Field rows, each tying one JSON key to one member.
 * For reading, readFields looks a key up with find, which folds missing and null into one null
 * pointer, and the row passes that pointer to a typed reader that either converts it or throws
 * JsonReadError. For writing, writeFields and describe call each row's writer and gather the
 * results into an object or a line of text. Rows without a writer are left out of both outputs.
 */
#include "feature/product/data/product_json_readers.h"

#include "core/errors/app_exception.h"
#include "core/utils/date_helpers.h"
#include "feature/product/domain/product.h"

#include <nlohmann/json.hpp>

namespace product::wire {

const Json *find(const Json &object, const char *key) {
    auto it = object.find(key);
    // The end check must come first, since end() cannot be dereferenced. The pointer leads into
    // `object` and holds only while that object lives unchanged.
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

void wrongType(const char *key, const char *expected, const Json &value) {
    // For a number under "sku" the text reads: field "sku" must be a text, found number.
    throw JsonReadError(QStringLiteral("field \"%1\" must be %2, found %3")
                            .arg(QLatin1String(key), QLatin1String(expected), QLatin1String(value.type_name())));
}

void missing(const char *key) {
    throw JsonReadError(QStringLiteral("missing required field \"%1\"").arg(QLatin1String(key)));
}

void notAnObjectElement(const char *key, const Json &element) {
    throw JsonReadError(QStringLiteral("every element of \"%1\" must be an object, found %2")
                            .arg(QLatin1String(key), QLatin1String(element.type_name())));
}

void requireObject(const Json &json, const char *what) {
    if (!json.is_object())
        throw JsonReadError(QStringLiteral("%1 must be an object, found %2")
                                .arg(QLatin1String(what), QLatin1String(json.type_name())));
}

QString requireText(const Json *value, const char *key) {
    // missing never returns, which is what makes the dereference below valid. An empty text
    // passes.
    if (!value) missing(key);
    if (!value->is_string()) wrongType(key, "a text", *value);
    return json::qstr(value->get_ref<const std::string &>());
}

double requireNumber(const Json *value, const char *key) {
    if (!value) missing(key);
    if (!value->is_number()) wrongType(key, "a number", *value);
    return value->get<double>();
}

std::optional<QString> optText(const Json *value, const char *key) {
    if (!value) return std::nullopt;
    if (!value->is_string()) wrongType(key, "a text", *value);
    return json::qstr(value->get_ref<const std::string &>());
}

std::optional<double> optNumber(const Json *value, const char *key) {
    if (!value) return std::nullopt;
    if (!value->is_number()) wrongType(key, "a number", *value);
    return value->get<double>();
}

std::optional<bool> optFlag(const Json *value, const char *key) {
    if (!value) return std::nullopt;
    if (!value->is_boolean()) wrongType(key, "a boolean", *value);
    return value->get<bool>();
}

std::optional<QStringList> optTextList(const Json *value, const char *key) {
    if (!value) return std::nullopt;
    if (!value->is_array()) wrongType(key, "a list of texts", *value);
    QStringList out;
    out.reserve(static_cast<qsizetype>(value->size()));
    for (const auto &element : *value) {
        // One bad element, null included, fails the whole list; the message gives that element's
        // type. An empty array yields an empty list, not nullopt.
        if (!element.is_string()) wrongType(key, "a list of texts", element);
        out.push_back(json::qstr(element.get_ref<const std::string &>()));
    }
    return out;
}

std::optional<JsonValue> optObject(const Json *value, const char *key) {
    if (!value) return std::nullopt;
    if (!value->is_object()) wrongType(key, "an object", *value);
    return JsonValue(*value);
}

std::optional<QDateTime> optDateTime(const Json *value, const char *key) {
    if (!value) return std::nullopt;
    // Numbers are turned away before parseApiDateTime is given the value.
    if (!value->is_string()) wrongType(key, "a date-time text", *value);
    auto parsed = parseApiDateTime(*value);
    if (!parsed)
        throw JsonReadError(QStringLiteral("field \"%1\" is not a date-time: \"%2\"")
                                .arg(QLatin1String(key), json::qstr(value->get_ref<const std::string &>())));
    return parsed;
}

std::optional<QString> textForm(const Json &value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) return json::qstr(value.get_ref<const std::string &>());
    return json::qstr(value.dump());
}

Json write(const QString &v) { return json::str(v); }
Json write(double v) { return v; }
Json write(bool v) { return v; }
Json write(const std::optional<QString> &v) { return v ? Json(json::str(*v)) : Json(nullptr); }
Json write(const std::optional<double> &v) { return v ? Json(*v) : Json(nullptr); }
Json write(const std::optional<bool> &v) { return v ? Json(*v) : Json(nullptr); }
Json write(const std::optional<qint64> &v) { return v ? Json(*v) : Json(nullptr); }
Json write(const std::optional<JsonValue> &v) { return v ? v->get() : Json(nullptr); }

Json write(const std::optional<QStringList> &v) {
    if (!v) return nullptr;
    // Starting from an array keeps an empty list as []; a default Json would stay null when
    // nothing is pushed.
    Json out = Json::array();
    for (const auto &text : *v) out.push_back(json::str(text));
    return out;
}

Json write(const std::optional<QDateTime> &v) {
    // An invalid date is written like an absent one, as null.
    if (!v || !v->isValid()) return nullptr;
    return json::str(toApiUtcString(*v));
}

template <class R>
void readFields(const Json &object, std::span<const Field<R>> fields, R &record) {
    // A row runs even when its key is absent, so that a required reader can throw and a default
    // can stay. A throw midway leaves the record partly filled.
    for (const auto &f : fields) f.read(find(object, f.key), f.key, object, record);
}

template <class R>
Json writeFields(const R &record, std::span<const Field<R>> fields) {
    Json out = Json::object();
    for (const auto &f : fields)
        if (f.write) out[f.key] = f.write(record);
    return out;
}

template <class R>
QString describe(const char *className, const R &record, std::span<const Field<R>> fields) {
    QString out = QLatin1String(className) + QLatin1Char('(');
    bool first = true;
    for (const auto &f : fields) {
        // Skipping before `first` is touched keeps the commas right even if the leading rows have
        // no writer.
        if (!f.write) continue;
        if (!first) out += QStringLiteral(", ");
        first = false;
        out += QLatin1String(f.name) + QStringLiteral(": ");
        // Texts appear without quotes, and a double of 42 appears as 42.0, since the writer keeps
        // it floating-point and dump marks it so.
        out += textForm(f.write(record)).value_or(QStringLiteral("null"));
    }
    return out + QLatin1Char(')');
}

// The records whose JSON is read and written by key tables.
#define PRODUCT_WIRE_TABLE_RECORD(R)                                                                   \
    template void readFields<R>(const Json &, std::span<const Field<R>>, R &);                     \
    template Json writeFields<R>(const R &, std::span<const Field<R>>);                            \
    template QString describe<R>(const char *, const R &, std::span<const Field<R>>);

// The template bodies live in this source file, so a record type used elsewhere must be
// instantiated here or the program will not link.
PRODUCT_WIRE_TABLE_RECORD(CategoryEmbed)
PRODUCT_WIRE_TABLE_RECORD(BrandEmbed)
PRODUCT_WIRE_TABLE_RECORD(UnitEmbed)
PRODUCT_WIRE_TABLE_RECORD(TaxEmbed)
PRODUCT_WIRE_TABLE_RECORD(ImageEmbed)
PRODUCT_WIRE_TABLE_RECORD(DimensionsEmbed)
PRODUCT_WIRE_TABLE_RECORD(SEOEmbed)
PRODUCT_WIRE_TABLE_RECORD(WarehouseEmbed)
PRODUCT_WIRE_TABLE_RECORD(InventoryEmbed)
PRODUCT_WIRE_TABLE_RECORD(ProductVariant)
PRODUCT_WIRE_TABLE_RECORD(ProductCoinConfig)
PRODUCT_WIRE_TABLE_RECORD(Product)

#undef PRODUCT_WIRE_TABLE_RECORD

} // namespace product::wire
