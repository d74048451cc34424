/*
 * Converts brands, save payloads and list queries between JSON and the domain types. Reading goes
 * through helpers that return a usable value or throw, so a caller gets a complete Brand or none.
 * Writing goes through the wire overloads, which choose the JSON form by the field's type and turn
 * an unset optional into null.
 */
#include "feature/brand/data/brand_json.h"

#include "core/errors/app_exception.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace brand {

namespace brand_json_detail {

// Does not return, so code after a failed check can rely on the check having passed.
[[noreturn]] void refuseBrand(const QString &what) { throw JsonReadError(QStringLiteral("Brand: ") + what); }

// Any JSON number, its integer part, held within int.
int integerPart(const Json &object, const char *key) {
    const auto number = json::optNumber(object, key);
    if (!number) return 0;
    constexpr double lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
    // Clamping has to come before the cast, because converting a double outside int's range is
    // undefined. 3.9 gives 3, -3.9 gives -3 and 3000000000 gives 2147483647.
    return int(std::clamp(std::trunc(*number), lowest, highest));
}

// A status word that must be present and one of the enumeration's wire values.
template <class E>
E requiredWord(const Json &object, const char *key) {
    const QString word = json::requireString(object, key);
    const auto value = fromWireValue<E>(word);
    // An unknown word is refused, not replaced by a default, so a new server status shows up as a
    // read error.
    if (!value) refuseBrand(QStringLiteral("unknown %1 \"%2\"").arg(QLatin1String(key), word));
    return *value;
}

QStringList textList(const Json &object, const char *key) {
    QStringList texts;
    const Json *list = json::optArray(object, key);
    // An absent or null list reads as empty, but a single entry of another kind fails the whole
    // read.
    if (!list || list->is_null()) return texts;
    for (const auto &entry : *list) {
        if (!entry.is_string()) refuseBrand(QStringLiteral("%1 holds a value that is no text").arg(QLatin1String(key)));
        texts << json::qstr(entry.get<std::string>());
    }
    return texts;
}

// Values as the wire writes them: enumerations as their wire words, none as null.
Json wire(const QString &text) { return json::str(text); }
Json wire(int number) { return number; }
Json wire(const QStringList &texts) {
    // Starting from an explicit array makes an empty list come out as []. A default Json would
    // stay null, and the repository would then drop the key as unset.
    Json list = Json::array();
    for (const auto &text : texts) list.push_back(json::str(text));
    return list;
}
template <DescribedEnum E>
Json wire(E value) {
    return json::str(wireValue(value));
}
// Calls the overload for the held type, so an optional enumeration still ends as its wire word.
// The overloads above must stay declared before this template: for int, QString and QStringList,
// lookup at instantiation would not find later ones in this namespace.
template <class T>
Json wire(const std::optional<T> &value) {
    return value ? wire(*value) : Json(nullptr);
}

// Serves both the create and the update payload. The logo's path has no key here: saveBody takes
// it from the payload and sends the file itself.
template <class Tag>
Json payloadJson(const BrandPayload<Tag> &p) {
    return Json{{"name", wire(p.name)},
                {"logo_url", wire(p.logoUrl)},
                {"banner_url", wire(p.bannerUrl)},
                {"description", wire(p.description)},
                {"website", wire(p.website)},
                {"category_ids", wire(p.categoryIds)},
                {"verification_status", wire(p.verificationStatus)},
                {"status", wire(p.status)},
                {"sort_order", wire(p.sortOrder)},
                {"meta_title", wire(p.metaTitle)},
                {"meta_description", wire(p.metaDescription)}};
}

} // namespace brand_json_detail

using namespace brand_json_detail;

Brand brandFromJson(const Json &json) {
    if (!json.is_object()) refuseBrand(QStringLiteral("not an object"));
    Brand b;
    b.id = json::requireString(json, "_id");
    b.name = json::requireString(json, "name");
    b.logoUrl = json::optString(json, "logo_url");
    b.bannerUrl = json::optString(json, "banner_url");
    b.description = json::optString(json, "description");
    b.website = json::optString(json, "website");
    b.storeId = json::requireString(json, "store_id");
    b.verificationStatus = requiredWord<BrandVerificationStatus>(json, "verification_status");
    b.status = requiredWord<Status>(json, "status");
    b.categoryIds = textList(json, "category_ids");
    // A missing count or sort order becomes 0, the same default that a Brand built in code has.
    b.productCount = integerPart(json, "product_count");
    b.storeCount = integerPart(json, "store_count");
    b.requestedBy = json::optString(json, "requested_by");
    b.approvedBy = json::optString(json, "approved_by");
    b.approvedAt = json::optString(json, "approved_at");
    b.sortOrder = integerPart(json, "sort_order");
    b.createdAt = json::requireString(json, "created_at");
    b.updatedAt = json::optString(json, "updated_at");
    return b;
}

QList<Brand> brandListFromData(const Json &data) {
    // rows points into the caller's JSON, so unwrapping copies nothing. [a, b] and {"data": [a,
    // b]} both give two brands, while {"data": null} gives none. Only one level is unwrapped.
    const Json *rows = &data;
    if (data.is_object()) {
        const auto inner = data.find("data");
        if (inner == data.end()) return {};
        rows = &*inner;
    }
    if (!rows->is_array()) return {};
    QList<Brand> brands;
    brands.reserve(qsizetype(rows->size()));
    for (const auto &row : *rows) brands.append(brandFromJson(row));
    return brands;
}

// Writes the same keys that brandFromJson reads, so a new field has to be added in both places.
Json toJson(const Brand &b) {
    return Json{{"_id", wire(b.id)},
                {"name", wire(b.name)},
                {"logo_url", wire(b.logoUrl)},
                {"banner_url", wire(b.bannerUrl)},
                {"description", wire(b.description)},
                {"website", wire(b.website)},
                {"store_id", wire(b.storeId)},
                {"verification_status", wire(b.verificationStatus)},
                {"status", wire(b.status)},
                {"category_ids", wire(b.categoryIds)},
                {"product_count", wire(b.productCount)},
                {"store_count", wire(b.storeCount)},
                {"requested_by", wire(b.requestedBy)},
                {"approved_by", wire(b.approvedBy)},
                {"approved_at", wire(b.approvedAt)},
                {"sort_order", wire(b.sortOrder)},
                {"created_at", wire(b.createdAt)},
                {"updated_at", wire(b.updatedAt)}};
}

Json toJson(const CreateBrandPayload &payload) { return payloadJson(payload); }
Json toJson(const UpdateBrandPayload &payload) { return payloadJson(payload); }

// Unset filters are written as null here; getBrands then leaves them out of the query string.
Json toJson(const BrandListQuery &q) {
    return Json{{"name", wire(q.name)},
                {"page", wire(q.page)},
                {"limit", wire(q.limit)},
                {"status", wire(q.status)},
                {"verification_status", wire(q.verificationStatus)},
                {"store_id", wire(q.storeId)},
                {"sort_by", wire(q.sortBy)},
                {"sort_order", wire(q.sortOrder)}};
}

} // namespace brand
