/*
 * Fetches warehouses and their locations over the API and turns the JSON answers into plain
 * records. Both requests share readNamed, which fills the four fields the two record types have in
 * common. Entries that are not objects are skipped, and an answer without a usable array gives an
 * empty list.
 */
#include "feature/warehouse/warehouse_placeholders.h"

#include "core/network/api_client.h"
#include "core/utils/json.h"

#include <nlohmann/json.hpp>

namespace warehouse {

namespace {

// Any other text counts as active, so an unknown value such as "archived" does not fail the read.
Status statusFrom(const QString &text) {
    if (text == QLatin1String("inactive")) return Status::inactive;
    if (text == QLatin1String("pending")) return Status::pending;
    return Status::active;
}

// T needs id, name, code and status members. "_id" wins over "id", which is only the fallback.
template <class T>
T readNamed(const Json &json) {
    T record;
    record.id = json::string(json, "_id", json::string(json, "id"));
    record.name = json::string(json, "name");
    record.code = json::string(json, "code");
    record.status = statusFrom(json::string(json, "status"));
    return record;
}

// Flattens the tree depth first, each node before its children: A with child B, followed by C,
// gives A, B, C. The nesting itself is not recorded.
void collectLocations(const Json &nodes, QList<WarehouseLocation> &out) {
    if (!nodes.is_array()) return;
    for (const auto &node : nodes) {
        if (!node.is_object()) continue;
        out.append(readNamed<WarehouseLocation>(node));
        if (const auto children = node.find("children"); children != node.end()) collectLocations(*children, out);
    }
}

} // namespace

// The inverse of statusFrom for the three known values; both have to change together when a status
// is added.
QString wireName(Status status) {
    switch (status) {
    case Status::inactive: return QStringLiteral("inactive");
    case Status::pending: return QStringLiteral("pending");
    case Status::active: break;
    }
    return QStringLiteral("active");
}

QCoro::Task<QList<Warehouse>> WarehouseRepositoryImpl::getWarehouses(WarehouseListQuery query) {
    // Unset fields are left out of the request and not sent empty.
    QueryParams params;
    if (query.page) params.append({QStringLiteral("page"), QString::number(*query.page)});
    if (query.limit) params.append({QStringLiteral("limit"), QString::number(*query.limit)});
    if (query.storeId) params.append({QStringLiteral("store_id"), *query.storeId});
    if (query.search) params.append({QStringLiteral("search"), *query.search});
    if (query.type) params.append({QStringLiteral("type"), *query.type});
    if (query.status) params.append({QStringLiteral("status"), wireName(*query.status)});
    auto call = api->get(QStringLiteral("warehouses"), {.query = params});
    const auto response = co_await std::move(call);
    QList<Warehouse> out;
    if (response.data && response.data->is_array())
        for (const auto &entry : *response.data)
            if (entry.is_object()) out.append(readNamed<Warehouse>(entry));
    co_return out;
}

QCoro::Task<QList<WarehouseLocation>> WarehouseRepositoryImpl::getLocations(QString warehouseId) {
    const QString path = QStringLiteral("warehouses/") + ApiClient::pathSegment(warehouseId) + QStringLiteral("/locations");
    auto call = api->get(path);
    const auto response = co_await std::move(call);
    QList<WarehouseLocation> out;
    if (response.data) collectLocations(*response.data, out);
    co_return out;
}

} // namespace warehouse
