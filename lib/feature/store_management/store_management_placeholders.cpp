/*
 * Fetches one page of stores and turns the loosely typed answer into typed rows. getStores builds
 * the query, awaits the request and hands the data to storeRows, which reads each object through
 * adminStoreFromJson; textAt supplies a field as text or as nothing. An answer without data ends
 * in an empty list rather than an error.
 */
#include "feature/store_management/store_management_placeholders.h"

#include "core/network/api_client.h"
#include "core/utils/date_helpers.h"

#include <nlohmann/json.hpp>

namespace store_management {

namespace store_management_placeholder_detail {

std::optional<QString> textAt(const Json &json, const char *key) {
    if (!json::hasValue(json, key)) return std::nullopt;
    return json::scalarText(json.at(key));
}

// Data that is no array gives an empty list, and elements that are no objects are skipped: [{}, 3]
// yields one row.
QList<AdminStore> storeRows(const Json &data) {
    QList<AdminStore> rows;
    if (!data.is_array()) return rows;
    for (const Json &row : data)
        if (row.is_object()) rows.append(adminStoreFromJson(row));
    return rows;
}

} // namespace store_management_placeholder_detail

using namespace store_management_placeholder_detail;

AdminStore adminStoreFromJson(const Json &json) {
    AdminStore store;
    store.id = textAt(json, "_id").value_or(QString());
    store.name = textAt(json, "name").value_or(QString());
    store.code = textAt(json, "code").value_or(QString());
    store.status = textAt(json, "status").value_or(QStringLiteral("active"));
    store.kycStatus = textAt(json, "kyc_status");
    store.logo = textAt(json, "logo");
    store.phone = textAt(json, "phone");
    store.contactEmail = textAt(json, "contact_email");
    if (!store.contactEmail) store.contactEmail = textAt(json, "email");
    // parseApiDateTime takes JSON, so the text is wrapped again before parsing.
    if (const auto created = textAt(json, "created_at")) store.createdAt = parseApiDateTime(Json(json::str(*created)));
    return store;
}

QCoro::Task<AdminStoreList> StoreManagementRepositoryImpl::getStores(int page, int limit, std::optional<QString> search,
                                                                     std::optional<QString> status) {
    // The copied pointer keeps the client alive in the coroutine frame while the request is
    // pending, even if this repository is destroyed.
    auto client = api;
    QueryParams query{{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("limit"), QString::number(limit)}};
    if (search && !search->isEmpty()) query.append({QStringLiteral("search"), *search});
    if (status) query.append({QStringLiteral("status"), *status});
    auto call = client->get(QStringLiteral("super-admin/stores"), {.query = std::move(query)});
    const auto raw = co_await std::move(call);
    AdminStoreList list;
    if (raw.data) list.stores = ApiClient::convertData<QList<AdminStore>>(*raw.data, storeRows);
    // Without meta the total is only the number of rows kept from this page.
    list.total = raw.meta ? raw.meta->total : int(list.stores.size());
    co_return list;
}

} // namespace store_management
