/*
 * Reads JSON fields at three levels of strictness and refuses figures that cannot be true. The
 * require readers go through field(), which throws when there is nothing to read; the opt and
 * tolerant readers go through optionalField(), which turns that case into nullptr. A value of the
 * wrong type ends in wrongType() for the first two groups and in the caller's fallback for the
 * tolerant one. The checks at the end work on values already read and throw RefusedAnswer, itself
 * a JsonReadError, so one handler can catch both.
 */
#include "core/utils/json.h"

#include "core/errors/app_exception.h"
#include "core/i18n/i18n.h"
#include "core/utils/json_checks.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace json {

namespace {
// The library calls integers and decimals alike "number", so optInteger() on 2.5 reports "must be
// an integer, found number".
QString typeName(const Json &value) { return QString::fromUtf8(value.type_name()); }

// The reference points into `object`, which must outlive it; requireObject() and requireArray()
// pass it on to their callers.
const Json &field(const Json &object, const char *key) {
    // find() on a list or a scalar just gives end(), so without this test a wrong container would
    // be reported as a missing field.
    if (!object.is_object()) throw JsonReadError(QStringLiteral("expected an object holding \"%1\"").arg(key));
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        throw JsonReadError(QStringLiteral("missing required field \"%1\"").arg(key));
    return *it;
}

// Callers go straight on to get<T>() after their type test, so this must never return.
[[noreturn]] void wrongType(const char *key, const char *expected, const Json &value) {
    throw JsonReadError(QStringLiteral("field \"%1\" must be %2, found %3").arg(key, expected, typeName(value)));
}

// Unlike field(), a value that is not an object counts as having no fields, so even the strict
// optional readers give nullopt for it.
const Json *optionalField(const Json &object, const char *key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}
} // namespace

Json parse(const QByteArray &text) {
    try {
        // The range must hold exactly one JSON value: text left over after it is a parse error
        // too.
        return Json::parse(text.constData(), text.constData() + text.size());
    } catch (const Json::parse_error &e) {
        throw JsonReadError(QStringLiteral("malformed JSON: %1").arg(QString::fromUtf8(e.what())));
    }
}

std::optional<Json> tryParse(const QByteArray &text) {
    // The last argument turns exceptions off; malformed text then comes back as a discarded value,
    // which must not leave this function.
    auto value = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

QByteArray dump(const Json &value) {
    // Compact output with non-ASCII text left as it is. Invalid UTF-8 becomes the replacement
    // character; the default handler would throw.
    return QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString requireString(const Json &object, const char *key) {
    const auto &value = field(object, key);
    if (!value.is_string()) wrongType(key, "a text", value);
    // An empty text passes, as only its type was tested.
    return qstr(value.get<std::string>());
}

bool requireBool(const Json &object, const char *key) {
    const auto &value = field(object, key);
    if (!value.is_boolean()) wrongType(key, "a boolean", value);
    return value.get<bool>();
}

const Json &requireObject(const Json &object, const char *key) {
    const auto &value = field(object, key);
    if (!value.is_object()) wrongType(key, "an object", value);
    return value;
}

const Json &requireArray(const Json &object, const char *key) {
    const auto &value = field(object, key);
    if (!value.is_array()) wrongType(key, "a list", value);
    return value;
}

std::optional<QString> optString(const Json &object, const char *key) {
    const auto *value = optionalField(object, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) wrongType(key, "a text", *value);
    return qstr(value->get<std::string>());
}

std::optional<bool> optBool(const Json &object, const char *key) {
    const auto *value = optionalField(object, key);
    if (!value) return std::nullopt;
    if (!value->is_boolean()) wrongType(key, "a boolean", *value);
    return value->get<bool>();
}

std::optional<double> optNumber(const Json &object, const char *key) {
    const auto *value = optionalField(object, key);
    if (!value) return std::nullopt;
    // Integers pass as well: 3 reads as 3.0.
    if (!value->is_number()) wrongType(key, "a number", *value);
    return value->get<double>();
}

std::optional<qint64> optInteger(const Json &object, const char *key) {
    const auto *value = optionalField(object, key);
    if (!value) return std::nullopt;
    // The kind decides, not the value: 5.0 was parsed as a decimal and is refused.
    if (!value->is_number_integer()) wrongType(key, "an integer", *value);
    return value->get<qint64>();
}

const Json *optArray(const Json &object, const char *key) {
    const auto *value = optionalField(object, key);
    if (value && !value->is_array()) wrongType(key, "a list", *value);
    return value;
}

std::optional<QString> scalarText(const Json &value) {
    if (value.is_string()) return qstr(value.get<std::string>());
    if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.is_number_integer()) return QString::number(value.get<qint64>());
    if (value.is_number_unsigned()) return QString::number(value.get<quint64>());
    // 17 significant digits are enough to read the same double back, at the price of 0.1 printing
    // as 0.10000000000000001.
    if (value.is_number_float()) return QString::number(value.get<double>(), 'g', 17);
    return std::nullopt;
}

QString string(const Json &object, const char *key, const QString &fallback) {
    const auto *value = optionalField(object, key);
    if (!value) return fallback;
    // A list or an object has no scalar text and gives the fallback, while an empty text is
    // returned as it is.
    return scalarText(*value).value_or(fallback);
}

double number(const Json &object, const char *key, double fallback) {
    const auto *value = optionalField(object, key);
    if (!value) return fallback;
    if (value->is_number()) return value->get<double>();
    if (value->is_string()) {
        bool ok = false;
        const double parsed = qstr(value->get<std::string>()).trimmed().toDouble(&ok);
        return ok && std::isfinite(parsed) ? parsed : fallback;
    }
    return fallback;
}

qint64 integer(const Json &object, const char *key, qint64 fallback) {
    const auto *value = optionalField(object, key);
    if (!value) return fallback;
    // Integers are read before the general number case, because a detour through double would
    // round those beyond 2^53.
    if (value->is_number_integer()) return value->get<qint64>();
    // The cast cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (value->is_number()) return static_cast<qint64>(value->get<double>());
    if (value->is_string()) {
        bool ok = false;
        const auto text = qstr(value->get<std::string>()).trimmed();
        // Whole numbers are tried first to keep all their digits; "12.7" fails here and gives 12
        // through the double below.
        const qint64 parsed = text.toLongLong(&ok);
        if (ok) return parsed;
        const double asDouble = text.toDouble(&ok);
        return ok && std::isfinite(asDouble) ? static_cast<qint64>(asDouble) : fallback;
    }
    return fallback;
}

bool boolean(const Json &object, const char *key, bool fallback) {
    const auto *value = optionalField(object, key);
    if (!value) return fallback;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_string()) {
        // " TRUE " reads as true, but "1" or "yes" matches neither word and ends at the fallback.
        const auto text = qstr(value->get<std::string>()).trimmed().toLower();
        if (text == QLatin1String("true")) return true;
        if (text == QLatin1String("false")) return false;
    }
    if (value->is_number()) return value->get<double>() != 0.0;
    return fallback;
}

bool has(const Json &object, const char *key) { return object.is_object() && object.contains(key); }

// has() must come first, since at() throws on a missing key or a value that is not an object.
bool hasValue(const Json &object, const char *key) { return has(object, key) && !object.at(key).is_null(); }

// An empty text stays "" and does not become null.
Json orNull(const std::optional<QString> &text) { return text ? Json(str(*text)) : Json(nullptr); }

// --- checks of what an answer says (json_checks.h) ---

void refuseAnswer(const QString &key, const QVariantMap &args) { throw RefusedAnswer(i18n(key, args)); }

void requireNotBelowZero(double value, const QString &record, const char *field) {
    // Written as a negation, so NaN passes along with zero and -0.0.
    if (!(value < 0)) return;
    const QString named = record.trimmed().isEmpty() ? i18n(QStringLiteral("error.answer.unnamed_record"))
                                                     : QStringLiteral("“%1”").arg(record.trimmed());
    refuseAnswer(QStringLiteral("error.answer.below_zero"), {{QStringLiteral("record"), named},
                                                             {QStringLiteral("field"), QLatin1String(field)},
                                                             {QStringLiteral("value"), QString::number(value, 'g', 15)}});
}

void requireNotBelowZero(const std::optional<double> &value, const QString &record, const char *field) {
    if (value) requireNotBelowZero(*value, record, field);
}

void requireRowsWithin(std::size_t sent, int limit) {
    // A limit of 0 has to leave before the comparison, or a single row would be refused. With a
    // limit of 50, 50 rows pass and 51 throw.
    if (limit <= 0 || sent <= std::size_t(limit)) return;
    refuseAnswer(QStringLiteral("error.answer.too_many_rows"),
                 {{QStringLiteral("sent"), QString::number(sent)}, {QStringLiteral("limit"), QString::number(limit)}});
}

} // namespace json
