/*
 * Turns the JSON of review answers into the domain types. The response-level functions unwrap the
 * payload and pass the object to the field readers, which fetch fields through `member` and
 * convert them with the `review_json` functions. Because `member` gives a JSON null for a missing
 * key, missing and null fields take the same path to a default. Unusable field values become
 * defaults, while a reply answer whose data is not an object throws.
 */
#include "feature/product_review/data/product_review_json.h"

#include "core/utils/date_helpers.h"
#include "core/utils/page_reader.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace product_review {

namespace review_json {

namespace {

// Cuts towards zero and clamps before the cast, because casting a double outside the int range is
// undefined behaviour. So 4.9 gives 4, -4.9 gives -4, 3e9 gives 2147483647, and NaN or infinity
// gives 0.
int truncated(double value) {
    if (!std::isfinite(value)) return 0;
    const double cut = std::trunc(value);
    if (cut <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (cut >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return int(cut);
}

} // namespace

int asInt(const Json &value) {
    // The unsigned test must come first: nlohmann's `is_number_integer` is also true for unsigned
    // numbers, and a value above the int64 range would then be read as a signed one.
    if (value.is_number_unsigned()) return truncated(double(value.get<std::uint64_t>()));
    if (value.is_number_integer()) return truncated(double(value.get<std::int64_t>()));
    if (value.is_number_float()) return truncated(value.get<double>());
    if (value.is_string()) {
        bool ok = false;
        // The whole trimmed text must be a base-10 int: " 42 " gives 42, but "4.5" gives 0
        // although the number 4.5 gives 4. A text beyond the int range also gives 0 and is not
        // clamped.
        const int parsed = json::qstr(value.get<std::string>()).trimmed().toInt(&ok, 10);
        return ok ? parsed : 0;
    }
    return 0;
}

double asDouble(const Json &value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        bool ok = false;
        const double parsed = json::qstr(value.get<std::string>()).trimmed().toDouble(&ok);
        // Qt parses "inf" and "nan" successfully, so the finite check is what keeps them out of
        // the result.
        return ok && std::isfinite(parsed) ? parsed : 0.0;
    }
    return 0.0;
}

// The text form of a value: a text as it is, a number or a flag printed, anything else as JSON.
QString textForm(const Json &value) {
    if (auto scalar = json::scalarText(value)) return *scalar;
    return value.is_null() ? QString() : QString::fromUtf8(json::dump(value));
}

// An id may come as a plain value or wrapped: "abc" and {"$oid": "abc"} both give "abc". An object
// whose "$oid" is not a text falls through to its JSON form, and null gives an empty id.
QString asId(const Json &value) {
    if (value.is_null()) return {};
    if (value.is_object() && value.contains("$oid") && value.at("$oid").is_string())
        return json::qstr(value.at("$oid").get<std::string>());
    return textForm(value);
}

// Null and empty elements are dropped, so positions may shift against the source: ["a", null, "b"]
// gives two entries. A lone text outside an array gives an empty list.
QStringList asStringList(const Json &value) {
    QStringList out;
    if (!value.is_array()) return out;
    for (const Json &element : value) {
        const QString text = textForm(element);
        if (!text.isEmpty()) out.append(text);
    }
    return out;
}

} // namespace review_json

namespace {

using review_json::asId;
using review_json::asInt;

// The result refers either into `object` or to one shared null, so it must not be used after
// `object` is gone.
const Json &member(const Json &object, const char *key) {
    static const Json none;
    if (!object.is_object()) return none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

// Only a missing or null field gives no value; an empty text stays a present, empty one.
std::optional<QString> optionalText(const Json &object, const char *key) {
    const Json &value = member(object, key);
    if (value.is_null()) return std::nullopt;
    return review_json::textForm(value);
}

// "id" is read only when "_id" is missing or null.
QString idOf(const Json &object) {
    const Json &underscored = member(object, "_id");
    return asId(underscored.is_null() ? member(object, "id") : underscored);
}

// One unreadable date costs only its own field, not the whole review or the page it came in.
std::optional<QDateTime> timeOf(const Json &object, const char *key) {
    try {
        return parseApiDateTime(member(object, key));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<ReviewUser> parseUser(const Json &value) {
    if (!value.is_object()) return std::nullopt;
    return ReviewUser{idOf(value), optionalText(value, "first_name"), optionalText(value, "last_name"),
                      optionalText(value, "avatar")};
}

std::optional<ReviewProduct> parseProduct(const Json &value) {
    if (!value.is_object()) return std::nullopt;
    // The camel-case key is a fallback for a missing or null "thumbnail_url"; an empty text there
    // still counts as found.
    auto thumbnail = optionalText(value, "thumbnail_url");
    if (!thumbnail) thumbnail = optionalText(value, "thumbnailUrl");
    return ReviewProduct{idOf(value), optionalText(value, "name").value_or(QString()), optionalText(value, "slug"),
                         thumbnail};
}

// The object itself, or its "data" member when that is an object.
const Json &innerObject(const Json &data) {
    const Json &inner = member(data, "data");
    return inner.is_object() ? inner : data;
}

} // namespace

ProductReview productReviewFromJson(const Json &json) {
    ProductReview review;
    review.id = idOf(json);
    review.rating = asInt(member(json, "rating"));
    review.title = optionalText(json, "title");
    review.comment = optionalText(json, "comment");
    review.images = review_json::asStringList(member(json, "images"));
    review.reply = optionalText(json, "reply");
    review.repliedAt = timeOf(json, "replied_at");
    review.createdAt = timeOf(json, "created_at");
    review.product = parseProduct(member(json, "product"));
    review.user = parseUser(member(json, "user"));
    review.likeCount = asInt(member(json, "like_count"));
    review.reportCount = asInt(member(json, "report_count"));
    review.status = optionalText(json, "status").value_or(QStringLiteral("approved"));
    return review;
}

ProductReviewSummary productReviewSummaryFromJson(const Json &json) {
    ProductReviewSummary summary;
    summary.total = asInt(member(json, "total"));
    summary.replied = asInt(member(json, "replied"));
    summary.unreplied = asInt(member(json, "unreplied"));
    summary.average = review_json::asDouble(member(json, "average"));
    const Json &breakdown = member(json, "breakdown");
    if (breakdown.is_object()) {
        for (auto it = breakdown.begin(); it != breakdown.end(); ++it) {
            bool ok = false;
            const int star = json::qstr(it.key()).toInt(&ok, 10);
            // Keys that are no star from 1 to 5 are skipped, so {"5": 12, "0": 3, "x": 1} leaves
            // only 5 -> 12.
            if (!ok || star < 1 || star > 5) continue;
            summary.breakdown.insert(star, asInt(it.value()));
        }
    }
    return summary;
}

ProductReviewListResult productReviewListFromResponse(const ApiResponse<Json> &response, int requestedPage,
                                                      int pageSize) {
    auto page = readPage(response, requestedPage, pageSize, &productReviewFromJson);
    return {std::move(page.items), page.total, page.page, page.totalPages};
}

ProductReviewSummary productReviewSummaryFromData(const std::optional<Json> &data) {
    if (!data || !data->is_object()) return {};
    return productReviewSummaryFromJson(innerObject(*data));
}

ProductReview productReviewFromReplyData(const std::optional<Json> &data) {
    // There is no default here as there is for the summary, since callers replace list items by
    // the id of the returned review.
    if (!data || !data->is_object()) throw std::logic_error("Unexpected review response shape");
    return productReviewFromJson(innerObject(*data));
}

} // namespace product_review
