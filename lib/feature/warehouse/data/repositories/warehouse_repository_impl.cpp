/*
 * Carries out the warehouse and location calls over ApiClient and turns the answers into records.
 * Each method writes its payload or query with toJson, drops the nulls, awaits the call and reads
 * the answer through listFrom or recordFrom; the deletes read nothing. The methods are coroutines
 * that can outlast this object, so they take arguments by value and copy the shared pointers they
 * need after the wait. The two creates also pass through RequestKeys: keyed before sending,
 * settled once the record has been read.
 */
#include "feature/warehouse/data/repositories/warehouse_repository_impl.h"

#include "core/network/api_client.h"
#include "feature/warehouse/data/models/warehouse_json.h"
#include "shared/request_key.h"

#include <nlohmann/json.hpp>

namespace warehouse {

namespace warehouse_repository_detail {

const QString kWarehouses = QStringLiteral("warehouses");

// Ids go through pathSegment before they join the path, so an id is placed as one segment.
QString warehousePath(const QString &id) { return kWarehouses + QLatin1Char('/') + ApiClient::pathSegment(id); }
QString nodesPath(const QString &warehouseId) { return warehousePath(warehouseId) + QStringLiteral("/locations"); }
// A single location is addressed without its warehouse: id "n1" gives "warehouses/locations/n1",
// while listing and creating use "warehouses/w1/locations".
QString nodePath(const QString &nodeId) {
    return kWarehouses + QStringLiteral("/locations/") + ApiClient::pathSegment(nodeId);
}

// The set entries as query parameters: texts as they are, anything else as JSON writes it.
QueryParams queryOf(const Json &written) {
    QueryParams params;
    for (const auto &[key, value] : written.items()) {
        // Skipping nulls leaves an unset filter out of the query altogether: page 2 without a
        // search gives page=2 and no search parameter.
        if (value.is_null()) continue;
        // Texts need their own branch because dump() would put JSON quotes around them.
        params.append({json::qstr(key), value.is_string() ? json::qstr(value.get<std::string>()) : json::qstr(value.dump())});
    }
    return params;
}

// Drops nulls at the top level only; one inside a nested value, such as is_closed in an opening
// hours entry, is still sent. A field left none is therefore absent from an update, not sent as
// null, while an empty list goes out as [].
RequestBody bodyOf(const Json &written) {
    Json body = Json::object();
    for (const auto &[key, value] : written.items())
        if (!value.is_null()) body[key] = value;
    return JsonValue(std::move(body));
}

// The data of a list answer: an array, or an object whose "data" is one; anything else is no records.
template <class Item>
QList<Item> listFrom(const ApiResponse<Json> &raw, QList<Item> (*read)(const Json &)) {
    // No data, an object without "data" and a value that is no array all give an empty list. An
    // element that cannot be read is different: it fails in the conversion below.
    if (!raw.data) return {};
    const Json *list = &*raw.data;
    if (list->is_object()) {
        const auto inner = list->find("data");
        if (inner == list->end()) return {};
        list = &*inner;
    }
    if (!list->is_array()) return {};
    return ApiClient::convertData<QList<Item>>(*list, read);
}

// A single record has no empty form, so missing data throws here where listFrom would return
// nothing. The last argument names the record in the message, as in "The answer carries no
// warehouse".
template <class Item>
Item recordFrom(const ApiResponse<Json> &raw, Item (*read)(const Json &), const char *what) {
    if (!raw.data) throw MissingRecordError(std::string("The answer carries no ") + what);
    return ApiClient::convertData<Item>(*raw.data, read);
}

} // namespace warehouse_repository_detail

using namespace warehouse_repository_detail;

WarehouseRepositoryImpl::WarehouseRepositoryImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)), keys_(std::make_shared<RequestKeys>()) {}

QCoro::Task<QList<Warehouse>> WarehouseRepositoryImpl::getWarehouses(WarehouseListQuery query) {
    // The local copy keeps the client alive through the wait, even if the repository is destroyed
    // meanwhile; after the co_await no member is touched.
    auto api = api_;
    auto call = api->get(kWarehouses, {.query = queryOf(toJson(query))});
    const auto raw = co_await std::move(call);
    co_return listFrom<Warehouse>(raw, warehouseListFromJson);
}

QCoro::Task<Warehouse> WarehouseRepositoryImpl::getWarehouse(QString id) {
    auto api = api_;
    auto call = api->get(warehousePath(id));
    const auto raw = co_await std::move(call);
    co_return recordFrom<Warehouse>(raw, warehouseFromJson, "warehouse");
}

QCoro::Task<Warehouse> WarehouseRepositoryImpl::createWarehouse(CreateWarehousePayload payload) {
    // Copied for the same reason: settle runs after the wait, when this object may be gone.
    auto keys = keys_;
    const KeyedWrite write = keys->keyed(QStringLiteral("POST"), kWarehouses, {.data = bodyOf(toJson(payload))});
    auto call = api_->post(kWarehouses, write.args);
    const auto raw = co_await std::move(call);
    auto made = recordFrom<Warehouse>(raw, warehouseFromJson, "warehouse");
    // Reached only when the answer held a readable record. If the call or the reading throws, the
    // write stays unsettled.
    keys->settle(write);
    co_return made;
}

QCoro::Task<Warehouse> WarehouseRepositoryImpl::updateWarehouse(QString id, UpdateWarehousePayload payload) {
    auto api = api_;
    auto call = api->patch(warehousePath(id), bodyOf(toJson(payload)));
    const auto raw = co_await std::move(call);
    co_return recordFrom<Warehouse>(raw, warehouseFromJson, "warehouse");
}

QCoro::Task<void> WarehouseRepositoryImpl::deleteWarehouse(QString id) {
    auto api = api_;
    auto call = api->del(warehousePath(id));
    // The answer's content is ignored; a failed call shows itself as an exception passing through
    // to the caller.
    co_await std::move(call);
}

QCoro::Task<QList<WarehouseLocation>> WarehouseRepositoryImpl::getLocations(QString warehouseId) {
    auto api = api_;
    auto call = api->get(nodesPath(warehouseId));
    const auto raw = co_await std::move(call);
    co_return listFrom<WarehouseLocation>(raw, warehouseLocationListFromJson);
}

QCoro::Task<WarehouseLocation> WarehouseRepositoryImpl::createLocation(QString warehouseId, CreateLocationPayload payload) {
    auto keys = keys_;
    // Kept in one variable so that the key and the request are made for the same path.
    const QString path = nodesPath(warehouseId);
    const KeyedWrite write = keys->keyed(QStringLiteral("POST"), path, {.data = bodyOf(toJson(payload))});
    auto call = api_->post(path, write.args);
    const auto raw = co_await std::move(call);
    auto made = recordFrom<WarehouseLocation>(raw, warehouseLocationFromJson, "location");
    keys->settle(write);
    co_return made;
}

// Needs no warehouse id, as nodePath builds the address from the location alone.
QCoro::Task<WarehouseLocation> WarehouseRepositoryImpl::updateLocation(QString locationId, UpdateLocationPayload payload) {
    auto api = api_;
    auto call = api->patch(nodePath(locationId), bodyOf(toJson(payload)));
    const auto raw = co_await std::move(call);
    co_return recordFrom<WarehouseLocation>(raw, warehouseLocationFromJson, "location");
}

QCoro::Task<void> WarehouseRepositoryImpl::deleteLocation(QString locationId) {
    auto api = api_;
    auto call = api->del(nodePath(locationId));
    co_await std::move(call);
}

} // namespace warehouse
