/*
 * Turns the raw body of a request into a checked JSON object and reads single fields out of it for
 * the handlers. jsonBody goes from the cheap checks to the costly ones: size, blank text, nesting,
 * parsing, the object test and then each value inside. Whatever fails leaves as a thrown
 * HttpError, so a handler that gets a value back can go on without testing for an error.
 */
#include "routes/request.h"

#include "routes/reply.h"

#include <algorithm>
#include <cmath>

namespace standin {

namespace {

// The deepest nesting of arrays and objects in JSON text, read before parsing: copying or storing
// a value nested thousands deep recurses once per level.
int jsonNesting(const QByteArray &text) {
    // Brackets within a quoted text don't count, and a backslash keeps the next character from
    // closing that text. So [{"a":"[["}] gives 2, not 4.
    int depth = 0, deepest = 0;
    bool inText = false, escaped = false;
    for (const char c : text) {
        if (inText) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inText = false;
        } else if (c == '"') {
            inText = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            // Surplus closing brackets can take this below zero; such text is not valid JSON, and
            // the parser in jsonBody refuses it.
            --depth;
        }
    }
    return deepest;
}

} // namespace

Json Request::jsonBody() const {
    if (body.size() > kMaxJsonBodyBytes) throw bodyTooLarge();
    if (body.trimmed().isEmpty()) throw HttpError(400, QStringLiteral("A JSON body is required"), QStringLiteral("invalid_body"));
    // Has to come before the parse, and it also bounds the recursion of checkBodyValues below.
    checkJsonNesting(body);
    // With the last argument false the parser throws nothing and hands back a discarded value,
    // which the next line turns into a 400.
    Json parsed = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (parsed.is_discarded()) throw HttpError(400, QStringLiteral("The body is not valid JSON"), QStringLiteral("invalid_body"));
    if (!parsed.is_object())
        throw HttpError(400, QStringLiteral("The body must be a JSON object"), QStringLiteral("invalid_body"));
    checkBodyValues(parsed);
    return parsed;
}

void checkJsonNesting(const QByteArray &text) {
    if (jsonNesting(text) > kMaxJsonDepth)
        throw HttpError(400, QStringLiteral("Request body is nested too deeply"), QStringLiteral("invalid_body"));
}

HttpError bodyTooLarge() {
    return HttpError(413, QStringLiteral("The body is larger than %1 bytes").arg(kMaxJsonBodyBytes), QStringLiteral("payload_too_large"));
}

// Matches whole parts between underscores, not substrings: "Store_Code" holds "code" and gets 200,
// while "filename" is one unlisted part and gets 10000.
qsizetype textLengthLimit(const QString &key) {
    static const QStringList shortKeys{QStringLiteral("name"), QStringLiteral("title"), QStringLiteral("code"),
                                       QStringLiteral("sku"), QStringLiteral("barcode"), QStringLiteral("slug"),
                                       QStringLiteral("email"), QStringLiteral("phone"), QStringLiteral("username")};
    // "name_km", "first_name", "store_code", "title_en" are names, codes and titles too.
    for (const auto &part : key.toLower().split(QLatin1Char('_')))
        if (shortKeys.contains(part)) return kShortTextLength;
    return kLongTextLength;
}

void checkBodyValues(const Json &value, const QString &key) {
    const QString name = key.isEmpty() ? QStringLiteral("A value") : key;
    if (value.is_number()) {
        // The negated comparison also refuses NaN, since NaN <= x is false. Exactly 1e15 still
        // passes.
        if (!(std::abs(value.get<double>()) <= kLargestNumber))
            throw HttpError(422, QStringLiteral("%1 is out of range").arg(name), QStringLiteral("validation_error"));
    } else if (value.is_string()) {
        const qsizetype limit = textLengthLimit(key);
        // Characters as a person counts them, not bytes: Khmer takes three bytes a letter.
        if (qstr(value.get_ref<const std::string &>()).size() > limit)
            throw HttpError(422, QStringLiteral("%1 is longer than %2 characters").arg(name).arg(limit),
                            QStringLiteral("validation_error"));
    } else if (value.is_object()) {
        // Each member is checked under its own key, so the limit follows the innermost name and
        // not that of the enclosing object.
        for (auto it = value.begin(); it != value.end(); ++it) checkBodyValues(it.value(), qstr(it.key()));
    } else if (value.is_array()) {
        for (const auto &item : value) checkBodyValues(item, key);
    }
}

QString requireText(const Json &body, const char *field) {
    const auto it = body.find(field);
    if (it == body.end() || it->is_null())
        throw HttpError(422, QStringLiteral("%1 is required").arg(QLatin1String(field)), QStringLiteral("validation_error"));
    if (!it->is_string())
        throw HttpError(422, QStringLiteral("%1 must be a text").arg(QLatin1String(field)), QStringLiteral("validation_error"));
    const auto text = qstr(it->get<std::string>());
    if (text.trimmed().isEmpty())
        throw HttpError(422, QStringLiteral("%1 is required").arg(QLatin1String(field)), QStringLiteral("validation_error"));
    // Trimming served the blank test only; the text goes back with its surrounding blanks, and a
    // caller that doesn't want them trims it.
    return text;
}

// A field that is present but null passes here, unlike in requireText. The result refers into
// `body`, so `body` must outlive it; don't pass a temporary such as the result of jsonBody().
const Json &requireField(const Json &body, const char *field) {
    const auto it = body.find(field);
    if (it == body.end())
        throw HttpError(422, QStringLiteral("%1 is required").arg(QLatin1String(field)), QStringLiteral("validation_error"));
    return *it;
}

// Missing and null both give nullopt, while an empty text comes back as a set value, so a caller
// can tell the two apart.
std::optional<QString> optionalText(const Json &body, const char *field) {
    const auto it = body.find(field);
    if (it == body.end() || it->is_null()) return std::nullopt;
    if (!it->is_string())
        throw HttpError(422, QStringLiteral("%1 must be a text").arg(QLatin1String(field)), QStringLiteral("validation_error"));
    return qstr(it->get<std::string>());
}

} // namespace standin
