/*
 * Reads the response envelope and its paging block out of parsed JSON, and renders both as text.
 * readEnvelope is the common step: readSuccess, readFailure and apiResponseFromJson call it, and
 * it hands "meta" to ApiMeta::fromJson, which looks up each number under several keys through
 * firstNumber. Missing optional fields stay empty or take defaults, whereas a wrong type in the
 * paging block or in "success" throws JsonReadError.
 */
#include "core/network/api_response.h"

#include "core/errors/app_exception.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <initializer_list>

namespace {

// The first of `keys` that holds a non-null value; its number truncated to an integer.
std::optional<int> firstNumber(const Json &json, std::initializer_list<const char *> keys) {
    // Order decides when several keys are present. Null moves on to the next key, but a wrong type
    // throws at once: {"page":"2","current_page":2} fails although the second key is usable.
    for (const char *key : keys) {
        auto it = json.find(key);
        if (it == json.end() || it->is_null()) continue;
        if (it->is_number_integer() || it->is_number_unsigned()) return static_cast<int>(it->get<qint64>());
        if (it->is_number_float()) {
            const double value = it->get<double>();
            if (!std::isfinite(value)) throw JsonReadError(QStringLiteral("meta field \"%1\" is not a finite number").arg(key));
            // Drops the fraction towards zero: 2.9 gives 2 and -1.5 gives -1.
            return static_cast<int>(std::trunc(value));
        }
        throw JsonReadError(QStringLiteral("meta field \"%1\" must be a number, found %2")
                                .arg(key, QString::fromUtf8(it->type_name())));
    }
    return std::nullopt;
}

// The quotes tell a missing text, null, from the text "null".
QString optionalText(const std::optional<QString> &text) {
    return text ? QStringLiteral("\"%1\"").arg(*text) : QStringLiteral("null");
}

} // namespace

ApiMeta ApiMeta::fromJson(const Json &json) {
    if (!json.is_object()) throw JsonReadError(QStringLiteral("meta must be an object"));
    ApiMeta meta;
    const auto page = firstNumber(json, {"page", "current_page"});
    const auto limit = firstNumber(json, {"limit", "page_size", "per_page"});
    const auto total = firstNumber(json, {"total", "total_count"});
    const auto totalPages = firstNumber(json, {"total_pages", "totalPages", "page_count"});
    meta.page = page.value_or(1);
    meta.limit = limit.value_or(0);
    meta.total = total.value_or(0);
    // A page count sent by the server wins, even 0. Otherwise it is worked out and rounded up, so
    // 45 items at 20 a page give 3 pages; the division is in double because integers would give 2.
    // A limit of 0 is kept out of the division and leaves 0 pages.
    if (totalPages) {
        meta.totalPages = *totalPages;
    } else if (total && limit && *limit > 0) {
        meta.totalPages = static_cast<int>(std::ceil(static_cast<double>(*total) / *limit));
    }
    return meta;
}

Json ApiMeta::toJson() const {
    // Writes the first key of each list in fromJson, so reading the result back gives an equal
    // ApiMeta.
    Json out = Json::object();
    out["page"] = page;
    out["limit"] = limit;
    out["total"] = total;
    out["total_pages"] = totalPages;
    return out;
}

QString ApiMeta::toString() const {
    return QStringLiteral("ApiMeta(page: %1, limit: %2, total: %3, totalPages: %4)")
        .arg(page)
        .arg(limit)
        .arg(total)
        .arg(totalPages);
}

namespace api_response_detail {

ApiResponse<Json> readEnvelope(const Json &json) {
    if (!json.is_object()) throw JsonReadError(QStringLiteral("the response envelope must be an object"));
    ApiResponse<Json> out;
    auto success = json.find("success");
    // The flag must be a real boolean; 1 or "true" throws.
    if (success == json.end() || !success->is_boolean())
        throw JsonReadError(QStringLiteral("the response envelope needs a boolean \"success\""));
    out.success = success->get<bool>();
    out.message = json::optString(json, "message");
    out.error = json::optString(json, "error");
    // This copies the whole payload, which is why readSuccess takes a large one out beforehand.
    if (json::hasValue(json, "data")) out.data = json.at("data");
    if (json::hasValue(json, "meta")) {
        const auto &meta = json.at("meta");
        if (!meta.is_object()) throw JsonReadError(QStringLiteral("field \"meta\" must be an object"));
        out.meta = ApiMeta::fromJson(meta);
    }
    if (json::hasValue(json, "summary")) out.summary = JsonValue(json.at("summary"));
    return out;
}

QString describe(bool success, const std::optional<QString> &message, const std::optional<QString> &error,
                 const QString &data, const std::optional<ApiMeta> &meta) {
    // One arg call fills all places in a single pass, so a "%1" inside a server message stays as
    // text; chained calls would replace it.
    return QStringLiteral("ApiResponse(success: %1, message: %2, error: %3, data: %4, meta: %5)")
        .arg(success ? QStringLiteral("true") : QStringLiteral("false"), optionalText(message), optionalText(error),
             data, meta ? meta->toString() : QStringLiteral("null"));
}

} // namespace api_response_detail

QString toString(const ApiResponse<Json> &r) {
    return api_response_detail::describe(r.success, r.message, r.error,
                                         r.data ? QString::fromUtf8(json::dump(*r.data)) : QStringLiteral("null"),
                                         r.meta);
}
