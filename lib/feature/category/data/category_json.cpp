/*
 * Translates categories and their requests between JSON and the domain types. Reading goes through
 * small helpers that give a fallback for a missing or null value and throw for one they cannot
 * accept, so a category is either built whole or not at all. Writing goes through the jsonOf
 * overloads, which turn unset values into nulls. The repository then passes requests and queries
 * through withoutNulls, so an unset field is left out of what is sent.
 */
#include "feature/category/data/category_json.h"

#include "core/errors/app_exception.h"
#include "core/utils/date_helpers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace category {

namespace category_json_detail {

// Every refusal made here goes through this, so all carry the same "Category: " prefix and
// exception type.
[[noreturn]] void refuse(const QString &what) { throw JsonReadError(QStringLiteral("Category: ") + what); }

// Any JSON number, cut towards zero and held within int.
int wholeNumber(const Json &object, const char *key, int fallback) {
    const auto number = json::optNumber(object, key);
    if (!number) return fallback;
    constexpr double lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
    // Clamping comes before the cast because converting a double outside int's range is undefined
    // behaviour. 7.9 gives 7, -2.7 gives -2, and 3000000000 gives 2147483647.
    return int(std::clamp(std::trunc(*number), lowest, highest));
}

// Read by its wire value exactly; only a missing or null value takes the fallback.
template <class E>
E enumValue(const Json &object, const char *key, E fallback) {
    const auto text = json::optString(object, key);
    if (!text) return fallback;
    // An unknown text is refused rather than replaced by the fallback, so a new wire value on the
    // server fails the read until the enumeration knows it.
    const auto value = fromWireValue<E>(*text);
    if (!value) refuse(QStringLiteral("unknown %1 \"%2\"").arg(QLatin1String(key), *text));
    return *value;
}

// None means the key was missing or null; the caller decides whether that is allowed. Text that
// does not parse throws, so a bad date is never taken for an absent one.
std::optional<QDateTime> dateValue(const Json &object, const char *key) {
    const auto text = json::optString(object, key);
    if (!text) return std::nullopt;
    const auto parsed = parseApiDateTime(Json(json::str(*text)));
    if (!parsed) refuse(QStringLiteral("%1 is no date: \"%2\"").arg(QLatin1String(key), *text));
    return parsed;
}

// A list of texts; missing or null reads as empty.
QStringList textsOf(const Json &object, const char *key, const char *entryName) {
    QStringList texts;
    const Json *list = json::optArray(object, key);
    if (!list || list->is_null()) return texts;
    for (const auto &entry : *list) {
        // One entry of another kind fails the whole record instead of being skipped, so a path
        // never comes out shorter than it was sent.
        if (!entry.is_string()) refuse(QStringLiteral("%1 is not a text").arg(QLatin1String(entryName)));
        texts << json::qstr(entry.get<std::string>());
    }
    return texts;
}

// A field as the wire writes it: texts, numbers and flags as they are, enumerations as their wire
// values, none as null.
inline Json jsonOf(const QString &text) { return json::str(text); }
// An invalid time is written as null, the same as an unset one.
inline Json jsonOf(const QDateTime &time) { return time.isValid() ? Json(json::str(toApiUtcString(time))) : Json(nullptr); }

// The plain overloads above win for QString and QDateTime; enumerations and values that Json can
// hold directly land here. A further plain overload has to stand above the templates, or the
// optional version below may not find it.
template <class T>
Json jsonOf(const T &value) {
    if constexpr (DescribedEnum<T>) return json::str(wireValue(value));
    else return Json(value);
}

// More specialised than the template above, so optionals come here; the held value then goes back
// through the overload for its own type.
template <class T>
Json jsonOf(const std::optional<T> &value) {
    return value ? jsonOf(*value) : Json(nullptr);
}

// The keys both request bodies share, after "name" (and the type of a new category).
template <class Request>
void writeRequestFields(Json &out, const Request &r) {
    // An unset optional becomes null here and is later dropped by withoutNulls, so an update
    // leaves such a field out instead of sending a null to clear it. The icon file's path is not
    // written, because the repository uploads that file beside these fields.
    out["description"] = jsonOf(r.description);
    out["parent_category_id"] = jsonOf(r.parentCategoryId);
    out["icon_url"] = jsonOf(r.iconUrl);
    out["banner_url"] = jsonOf(r.bannerUrl);
    out["sort_order"] = jsonOf(r.sortOrder);
    out["color"] = jsonOf(r.color);
    out["commission_rate"] = jsonOf(r.commissionRate);
    out["commission_inherit"] = jsonOf(r.commissionInherit);
    out["tax_class"] = jsonOf(r.taxClass);
    out["tax_inherit"] = jsonOf(r.taxInherit);
    out["is_tax_exempt"] = jsonOf(r.isTaxExempt);
    out["is_returnable"] = jsonOf(r.isReturnable);
    out["return_window_days"] = jsonOf(r.returnWindowDays);
    out["is_featured"] = jsonOf(r.isFeatured);
    out["status"] = jsonOf(r.status);
    out["meta_title"] = jsonOf(r.metaTitle);
    out["meta_description"] = jsonOf(r.metaDescription);
}

} // namespace category_json_detail

using namespace category_json_detail;

// Only "_id", "name" and "created_at" are required. A record with just those reads as an active
// platform category at level 0, returnable for 7 days, inheriting commission and tax.
CategoryModel categoryModelFromJson(const Json &json) {
    if (!json.is_object()) refuse(QStringLiteral("not an object"));
    CategoryModel c;
    c.id = json::requireString(json, "_id");
    c.name = json::requireString(json, "name");
    c.categoryType = enumValue(json, "category_type", CategoryType::platform);
    c.storeId = json::optString(json, "store_id");
    c.parentCategoryId = json::optString(json, "parent_category_id");
    c.ancestors = textsOf(json, "ancestors", "an ancestor");
    c.level = wholeNumber(json, "level", 0);
    c.isLeaf = json::optBool(json, "is_leaf").value_or(false);
    c.description = json::optString(json, "description");
    c.iconUrl = json::optString(json, "icon_url");
    c.bannerUrl = json::optString(json, "banner_url");
    c.sortOrder = wholeNumber(json, "sort_order", 0);
    c.color = json::optString(json, "color");
    c.commissionRate = json::optNumber(json, "commission_rate");
    c.commissionInherit = json::optBool(json, "commission_inherit").value_or(true);
    c.taxClass = enumValue(json, "tax_class", TaxClass::standard);
    c.taxInherit = json::optBool(json, "tax_inherit").value_or(true);
    c.isTaxExempt = json::optBool(json, "is_tax_exempt").value_or(false);
    c.isReturnable = json::optBool(json, "is_returnable").value_or(true);
    c.returnWindowDays = wholeNumber(json, "return_window_days", 7);
    c.isFeatured = json::optBool(json, "is_featured").value_or(false);
    c.status = enumValue(json, "status", Status::active);
    c.productCount = wholeNumber(json, "product_count", 0);
    c.totalProductCount = wholeNumber(json, "total_product_count", 0);
    // dateValue accepts a missing date, so the requirement is enforced here; "updated_at" below
    // may stay unset.
    const auto created = dateValue(json, "created_at");
    if (!created) refuse(QStringLiteral("created_at is missing"));
    c.createdAt = *created;
    c.updatedAt = dateValue(json, "updated_at");
    c.ancestorNames = textsOf(json, "ancestor_names", "an ancestor's name");
    return c;
}

QList<CategoryModel> categoryModelListFromJson(const Json &json) {
    if (!json.is_array()) refuse(QStringLiteral("the list is not an array"));
    QList<CategoryModel> categories;
    categories.reserve(qsizetype(json.size()));
    for (const auto &entry : json) categories.append(categoryModelFromJson(entry));
    return categories;
}

// Writes the same keys that categoryModelFromJson reads, with unset optionals as nulls, which read
// back as unset. An invalid createdAt also becomes null, and reading that back is refused.
Json toJson(const CategoryModel &c) {
    Json out = Json::object();
    out["_id"] = jsonOf(c.id);
    out["name"] = jsonOf(c.name);
    out["category_type"] = jsonOf(c.categoryType);
    out["store_id"] = jsonOf(c.storeId);
    out["parent_category_id"] = jsonOf(c.parentCategoryId);
    // Set before the loop so that a category without ancestors still writes an empty array.
    out["ancestors"] = Json::array();
    for (const auto &id : c.ancestors) out["ancestors"].push_back(json::str(id));
    out["level"] = c.level;
    out["is_leaf"] = c.isLeaf;
    out["description"] = jsonOf(c.description);
    out["icon_url"] = jsonOf(c.iconUrl);
    out["banner_url"] = jsonOf(c.bannerUrl);
    out["sort_order"] = c.sortOrder;
    out["color"] = jsonOf(c.color);
    out["commission_rate"] = jsonOf(c.commissionRate);
    out["commission_inherit"] = c.commissionInherit;
    out["tax_class"] = jsonOf(c.taxClass);
    out["tax_inherit"] = c.taxInherit;
    out["is_tax_exempt"] = c.isTaxExempt;
    out["is_returnable"] = c.isReturnable;
    out["return_window_days"] = c.returnWindowDays;
    out["is_featured"] = c.isFeatured;
    out["status"] = jsonOf(c.status);
    out["product_count"] = c.productCount;
    out["total_product_count"] = c.totalProductCount;
    out["created_at"] = jsonOf(c.createdAt);
    out["updated_at"] = jsonOf(c.updatedAt);
    // Only where the server sent it: a record without a path writes the record's own keys alone.
    if (!c.ancestorNames.isEmpty()) {
        out["ancestor_names"] = Json::array();
        for (const auto &name : c.ancestorNames) out["ancestor_names"].push_back(json::str(name));
    }
    return out;
}

// The category type is written only on creation; the update body below has no such key.
Json toJson(const CategoryCreateRequest &r) {
    Json out{{"name", jsonOf(r.name)}, {"category_type", jsonOf(r.categoryType)}};
    writeRequestFields(out, r);
    return out;
}

Json toJson(const CategoryUpdateRequest &r) {
    // The double braces matter: they make an object with one pair, while single braces around the
    // key and value would make a two-element array.
    Json out{{"name", jsonOf(r.name)}};
    writeRequestFields(out, r);
    return out;
}

// The repository turns these keys into query parameters, so they must match the names the server
// expects. Numbers and flags stay JSON values here and become text there, true as "true".
Json toJson(const CategoryListQuery &q) {
    return Json{{"name", jsonOf(q.name)},         {"is_leaf", jsonOf(q.isLeaf)},
                {"page", q.page},                 {"limit", q.limit},
                {"category_type", jsonOf(q.categoryType)}, {"status", jsonOf(q.status)},
                {"store_id", jsonOf(q.storeId)},  {"sort_by", jsonOf(q.sortBy)},
                {"sort_order", jsonOf(q.sortOrder)}};
}

// Only top-level nulls go; zero, false, empty texts and nulls nested deeper stay. {"color": null,
// "sort_order": 0} becomes {"sort_order": 0}. Anything but an object comes back unchanged.
Json withoutNulls(const Json &object) {
    if (!object.is_object()) return object;
    Json out = Json::object();
    for (const auto &[key, value] : object.items())
        if (!value.is_null()) out[key] = value;
    return out;
}

} // namespace category
