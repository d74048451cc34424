#include "feature/product/data/product_json_readers.h"

#include "core/errors/app_exception.h"
#include "core/utils/date_helpers.h"

namespace product::wire {

void wrongType(const char *key, const char *expected, const Json &value) {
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

QString requireText(const Json *value, const char *key) {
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
        if (!element.is_string()) wrongType(key, "a list of texts", element);
        out.push_back(json::qstr(element.get_ref<const std::string &>()));
    }
    return out;
}

std::optional<Json> optObject(const Json *value, const char *key) {
    if (!value) return std::nullopt;
    if (!value->is_object()) wrongType(key, "an object", *value);
    return *value;
}

std::optional<QDateTime> optDateTime(const Json *value, const char *key) {
    if (!value) return std::nullopt;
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

Json orNull(const std::optional<QStringList> &v) {
    if (!v) return nullptr;
    Json out = Json::array();
    for (const auto &text : *v) out.push_back(json::str(text));
    return out;
}

Json orNull(const std::optional<QDateTime> &v) {
    if (!v || !v->isValid()) return nullptr;
    return json::str(toApiUtcString(*v));
}

QString describe(const char *className, const Json &written, std::initializer_list<const char *> fields) {
    QString out = QLatin1String(className) + QLatin1Char('(');
    auto value = written.begin();
    bool first = true;
    for (const char *field : fields) {
        if (value == written.end()) break;
        if (!first) out += QStringLiteral(", ");
        first = false;
        out += QLatin1String(field) + QStringLiteral(": ") + textForm(*value).value_or(QStringLiteral("null"));
        ++value;
    }
    return out + QLatin1Char(')');
}

} // namespace product::wire
