#pragma once

#include "core/utils/json.h"
#include "core/utils/json_value.h"

#include <QString>

#include <functional>
#include <optional>

// Paging block of the envelope, read tolerantly under several alternative keys.
struct ApiMeta {
    int page = 1;
    int limit = 0;
    int total = 0;
    int totalPages = 0;

    static ApiMeta fromJson(const Json &json);  // throws JsonReadError on a non-number under a known key
    Json toJson() const;
    QString toString() const;
    bool operator==(const ApiMeta &) const = default;
};

// The response envelope every repository unwraps.
template <class T>
struct ApiResponse {
    bool success = false;
    std::optional<QString> message;
    std::optional<QString> error;
    std::optional<T> data;
    std::optional<ApiMeta> meta;
    // The envelope's "summary": figures a list read sends over all its pages, read by its feature.
    std::optional<JsonValue> summary;

    bool operator==(const ApiResponse &) const = default;
};

namespace api_response_detail {
// Reads everything but "data"; throws JsonReadError on wrong types.
ApiResponse<Json> readEnvelope(const Json &json);
QString describe(bool success, const std::optional<QString> &message, const std::optional<QString> &error,
                 const QString &data, const std::optional<ApiMeta> &meta);
} // namespace api_response_detail

// The JSON type is a parameter only so that this header compiles against the forward declaration
// of Json; callers name T alone.
template <class T, class J = Json>
ApiResponse<T> apiResponseFromJson(const J &json, const std::function<T(const Json &)> &fromJsonT) {
    auto raw = api_response_detail::readEnvelope(json);
    ApiResponse<T> out{raw.success, raw.message, raw.error, std::nullopt, raw.meta, raw.summary};
    if (raw.data) out.data = fromJsonT(*raw.data);
    return out;
}

QString toString(const ApiResponse<Json> &r);
