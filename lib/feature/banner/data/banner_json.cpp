/*
 * Converts banners between the API's JSON and BannerModel, and turns a list query into request
 * parameters. Reading goes field by field through small helpers, and a value they cannot accept
 * ends in a throw, so callers get a whole model or none. Placement and platform words are the
 * lenient part: old or unknown text is mapped to a current value. Writing uses current words only,
 * so a banner read with an old word does not come back out the same.
 */
#include "feature/banner/data/banner_json.h"

#include "core/errors/app_exception.h"
#include "core/utils/date_helpers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace banner {

namespace banner_json_detail {

// Being noreturn, it lets callers use an optional straight after their check, as linkTypeOf does
// with `*type`.
[[noreturn]] void fail(const QString &what) { throw JsonReadError(QStringLiteral("Banner: ") + what); }

// Any JSON number, cut towards zero and kept within int; missing or null is 0.
int countOf(const Json &object, const char *key) {
    const auto number = json::optNumber(object, key);
    if (!number) return 0;
    constexpr double low = std::numeric_limits<int>::min(), high = std::numeric_limits<int>::max();
    // The clamp runs while the value is still a double, because casting an out-of-range double to
    // int is undefined. So 3000000000 becomes 2147483647, and -2.7 becomes -2.
    return int(std::clamp(std::trunc(*number), low, high));
}

// Absent and malformed are kept apart: no text gives an empty optional, while text that cannot be
// parsed throws with the key and the text in the message.
std::optional<QDateTime> instantOf(const Json &object, const char *key) {
    const auto text = json::optString(object, key);
    if (!text) return std::nullopt;
    auto instant = parseApiDateTime(Json(json::str(*text)));
    if (!instant) fail(QStringLiteral("%1 is not a date: \"%2\"").arg(QLatin1String(key), *text));
    return instant;
}

// There is no fallback here, unlike placement and platform: one unknown word rejects the banner,
// and with it the list being read.
BannerLinkType linkTypeOf(const Json &object) {
    const QString text = json::requireString(object, "link_type");
    const auto type = fromWireValue<BannerLinkType>(text);
    if (!type) fail(QStringLiteral("unknown link_type \"%1\"").arg(text));
    return *type;
}

Json textOrNull(const std::optional<QString> &text) { return text ? Json(json::str(*text)) : Json(nullptr); }
// An invalid QDateTime is written as null, the same as an absent one, so toApiUtcString is called
// only with valid times.
Json instantOrNull(const std::optional<QDateTime> &time) {
    return time && time->isValid() ? Json(json::str(toApiUtcString(*time))) : Json(nullptr);
}

} // namespace banner_json_detail

using namespace banner_json_detail;

BannerPlacement bannerPlacementFromJson(const QString &text) {
    // Current words win; the table below is consulted only for text that fromWireValue does not
    // know.
    if (const auto current = fromWireValue<BannerPlacement>(text)) return *current;
    // Words older banners still carry.
    static const std::pair<const char *, BannerPlacement> older[] = {
        {"home_top", BannerPlacement::homepageHero},
        {"home_middle", BannerPlacement::homepageGrid},
        {"home_bottom", BannerPlacement::homepageStrip},
        {"product_top", BannerPlacement::productDetailBottom},
        {"checkout", BannerPlacement::productDetailBottom},
        {"sidebar", BannerPlacement::homepageGrid},
    };
    // The match is exact and case-sensitive: "checkout" gives productDetailBottom, but "Checkout"
    // runs through the whole table and falls to the default below.
    for (const auto &[word, placement] : older)
        if (text == QLatin1String(word)) return placement;
    return BannerPlacement::homepageHero;
}

QString bannerPlacementToJson(BannerPlacement placement) { return wireValue(placement); }

// Old words are not kept: "mobile" is read as android, and bannerPlatformToJson then writes
// android's own word.
BannerPlatform bannerPlatformFromJson(const QString &text) {
    if (const auto current = fromWireValue<BannerPlatform>(text)) return *current;
    if (text == QLatin1String("mobile")) return BannerPlatform::android;
    if (text == QLatin1String("desktop")) return BannerPlatform::web;
    return BannerPlatform::all;
}

QString bannerPlatformToJson(BannerPlatform platform) { return wireValue(platform); }

// Null means no platform was set, which differs from unknown text: that yields `all`. A number or
// another non-text value throws.
std::optional<BannerPlatform> bannerPlatformFromNullableJson(const Json &value) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) fail(QStringLiteral("platform is not a text"));
    return bannerPlatformFromJson(json::qstr(value.get<std::string>()));
}

Json bannerPlatformToNullableJson(const std::optional<BannerPlatform> &platform) {
    return platform ? Json(json::str(bannerPlatformToJson(*platform))) : Json(nullptr);
}

// The parameter shares its name with the `json` namespace; `json::` still finds the namespace,
// since lookup before `::` ignores variables. Fields are read in turn, so the first bad one
// decides the error.
BannerModel bannerModelFromJson(const Json &json) {
    if (!json.is_object()) fail(QStringLiteral("not an object"));
    BannerModel b;
    b.id = json::requireString(json, "_id");
    b.title = json::requireString(json, "title");
    b.subtitle = json::optString(json, "subtitle");
    b.imageUrl = json::requireString(json, "image_url");
    b.thumbnailUrl = json::optString(json, "thumbnail_url");
    b.linkType = linkTypeOf(json);
    b.linkRef = json::optString(json, "link_ref");
    b.placement = bannerPlacementFromJson(json::requireString(json, "placement"));
    const auto platform = json.find("platform");
    // A missing key and an explicit null both end as none; the end check must come before the
    // iterator is dereferenced.
    b.platform = platform == json.end() ? std::nullopt : bannerPlatformFromNullableJson(*platform);
    b.lang = json::optString(json, "lang");
    b.sortOrder = countOf(json, "sort_order");
    // A banner that does not say whether it is active counts as active.
    b.isActive = json::optBool(json, "is_active").value_or(true);
    b.startsAt = instantOf(json, "starts_at");
    b.endsAt = instantOf(json, "ends_at");
    b.clickCount = countOf(json, "click_count");
    b.impressionCount = countOf(json, "impression_count");
    b.createdBy = json::optString(json, "created_by");
    b.createdAt = instantOf(json, "created_at");
    b.updatedAt = instantOf(json, "updated_at");
    return b;
}

QList<BannerModel> bannerModelListFromJson(const Json &json) {
    if (!json.is_array()) fail(QStringLiteral("the list is not an array"));
    QList<BannerModel> banners;
    banners.reserve(qsizetype(json.size()));
    for (const auto &row : json) banners.append(bannerModelFromJson(row));
    return banners;
}

// Defaults filled in while reading become real values here: a banner that came without is_active
// or click_count is written with true and 0, not null.
Json toJson(const BannerModel &b) {
    Json out = Json::object();
    out["_id"] = json::str(b.id);
    out["title"] = json::str(b.title);
    out["subtitle"] = textOrNull(b.subtitle);
    out["image_url"] = json::str(b.imageUrl);
    out["thumbnail_url"] = textOrNull(b.thumbnailUrl);
    out["link_type"] = json::str(wireValue(b.linkType));
    out["link_ref"] = textOrNull(b.linkRef);
    out["placement"] = json::str(bannerPlacementToJson(b.placement));
    out["platform"] = bannerPlatformToNullableJson(b.platform);
    out["lang"] = textOrNull(b.lang);
    out["sort_order"] = b.sortOrder;
    out["is_active"] = b.isActive;
    out["starts_at"] = instantOrNull(b.startsAt);
    out["ends_at"] = instantOrNull(b.endsAt);
    out["click_count"] = b.clickCount;
    out["impression_count"] = b.impressionCount;
    out["created_by"] = textOrNull(b.createdBy);
    out["created_at"] = instantOrNull(b.createdAt);
    out["updated_at"] = instantOrNull(b.updatedAt);
    return out;
}

// An unset filter adds no parameter, whereas a platform of `all` is a set value and is sent. With
// neither set the list is empty.
QList<QPair<QString, QString>> toQuery(const BannerListQuery &query) {
    QList<QPair<QString, QString>> params;
    if (query.placement) params.append({QStringLiteral("placement"), bannerPlacementToJson(*query.placement)});
    if (query.platform) params.append({QStringLiteral("platform"), bannerPlatformToJson(*query.platform)});
    return params;
}

} // namespace banner
