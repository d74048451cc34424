/*
 * Turns one JSON row of the review queue into an EProductItem, and a list query into ordered name
 * and value pairs for the request. Only the id and the name are required in a row; a missing
 * optional field stays unset or takes a default. Rows of the wrong shape throw JsonReadError,
 * while a listing state that is not recognised is read as requested. The repository runs the row
 * reader over a page's rows, so an exception here ends the reading of that page.
 */
#include "feature/product/eproduct/data/eproduct_item_json.h"

#include "core/errors/app_exception.h"
#include "core/utils/date_helpers.h"

#include <nlohmann/json.hpp>

namespace product {

namespace eproduct_json_detail {

// The text is wrapped in a Json value again because parseApiDateTime takes one; a missing key
// gives nullopt before any parsing.
std::optional<QDateTime> epLenientTime(const Json &json, const char *key) {
    const auto text = json::optString(json, key);
    if (!text) return std::nullopt;
    return parseApiDateTime(Json(json::str(*text)));
}

// The loop leaves out requested because the fallback returns it anyway. A text such as "on_hold"
// matches none of the four and becomes requested, for which the card offers approve and reject.
EcommerceStatus epListingStatusOf(const std::optional<QString> &text) {
    if (!text) return EcommerceStatus::requested;
    for (const EcommerceStatus status :
         {EcommerceStatus::public_, EcommerceStatus::rejected, EcommerceStatus::suspended, EcommerceStatus::pending})
        if (*text == wireValue(status)) return status;
    return EcommerceStatus::requested;
}

} // namespace eproduct_json_detail

EProductItem eProductItemFromJson(const Json &json) {
    using namespace eproduct_json_detail;
    if (!json.is_object()) throw JsonReadError(QStringLiteral("EProductItem: a row is not an object"));
    EProductItem item;
    const auto underscored = json::optString(json, "_id");
    // "_id" wins when both keys are there; "id" is required only when "_id" is absent.
    item.id = underscored ? *underscored : json::requireString(json, "id");
    item.name = json::requireString(json, "name");
    item.image = json::optString(json, "image");
    item.thumbnailUrl = json::optString(json, "thumbnail_url");
    // storeId is a plain text, so a missing id is stored as an empty string, not as an unset
    // value.
    if (json::hasValue(json, "store_id")) item.storeId = json::scalarText(json.at("store_id")).value_or(QString());
    if (json::hasValue(json, "store")) {
        const Json &store = json.at("store");
        if (!store.is_object()) throw JsonReadError(QStringLiteral("EProductItem: \"store\" is not an object"));
        item.storeName = json::optString(store, "name");
        item.storeLogo = json::optString(store, "logo");
        item.storeCode = json::optString(store, "code");
    }
    item.ecommerceStatus = epListingStatusOf(json::optString(json, "ecommerce_status"));
    item.ecommerceSubmissionAt = epLenientTime(json, "ecommerce_submission_at");
    item.ecommerceApprovedAt = epLenientTime(json, "ecommerce_approved_at");
    item.ecommerceRejectedAt = epLenientTime(json, "ecommerce_rejected_at");
    item.ecommerceRejectionReason = json::optString(json, "ecommerce_rejection_reason");
    item.status = json::optString(json, "status").value_or(QStringLiteral("active"));
    item.createdAt = epLenientTime(json, "created_at");
    return item;
}

QList<QPair<QString, QString>> toQuery(const EProductListQuery &query) {
    QList<QPair<QString, QString>> out{{QStringLiteral("page"), QString::number(query.page)},
                                       {QStringLiteral("limit"), QString::number(query.limit)}};
    // The table holds pointers to the query's optionals: *value is the optional and **value its
    // text. A filter set to an empty text is still sent. Page 2 with limit 20 and search "tea"
    // gives page=2, limit=20, q=tea.
    const std::pair<const char *, const std::optional<QString> *> entries[] = {
        {"ecommerce_status", &query.ecommerceStatus},
        {"store_id", &query.storeId},
        {"q", &query.search},
        {"barcode", &query.barcode}};
    for (const auto &[key, value] : entries)
        if (*value) out.append({QLatin1String(key), **value});
    return out;
}

} // namespace product
