/*
 * Converts warehouse records between JSON and the domain types in both directions. Reading goes
 * through small typed helpers that look a key up, check its JSON kind and throw through wrongKind
 * when it does not fit, so a record is returned whole or not at all. Writing goes through the
 * overloaded wire functions, which pick the form by C++ type and call each other for lists,
 * optionals and nested records. None is written as null, which the readers of optional keys take
 * as absent. The create and update payloads share helpers for their common keys, so such a key is
 * changed in one place.
 */
#include "feature/warehouse/data/models/warehouse_json.h"

#include "core/errors/app_exception.h"
#include "core/utils/wire_json.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace warehouse {

namespace warehouse_json_detail {

using wire_json::present;
using wire_json::wrongKind;

// Absent, null and non-text values all fail; an empty text passes. This relies on wrongKind not
// returning, since the next line dereferences the pointer.
QString requiredText(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (!value || !value->is_string()) wrongKind(key, "a text");
    return json::qstr(value->get<std::string>());
}

// Integers count as numbers here, so both 4 and 4.5 are read; a number sent as text fails.
double requiredDecimal(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (!value || !value->is_number()) wrongKind(key, "a number");
    return value->get<double>();
}

// Any number, its fraction cut toward zero; null gives 0.
int wholeNumber(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (!value) return 0;
    if (!value->is_number()) wrongKind(key, "a number");
    // The cut comes before the range test: 7.9 gives 7, -7.9 gives -7, and 2147483647.5 still fits
    // as 2147483647.
    const double cut = std::trunc(value->get<double>());
    // Tested while the value is still a double, because converting one outside the range of int is
    // undefined behaviour.
    if (!std::isfinite(cut) || cut > std::numeric_limits<int>::max() || cut < std::numeric_limits<int>::min())
        wrongKind(key, "a whole number in range");
    return int(cut);
}

// Keeps "not sent" apart from false and leaves the choice to the caller: a warehouse turns none
// into false, while opening hours keep it as none.
std::optional<bool> optFlag(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (!value) return std::nullopt;
    if (!value->is_boolean()) wrongKind(key, "true or false");
    return value->get<bool>();
}

// Takes the value itself and not its parent object, so it reads list elements as well as keyed
// values; the key serves only the error text.
template <DescribedEnum E>
E wordOf(const Json &value, const char *key) {
    if (!value.is_string()) wrongKind(key, "a text");
    const QString word = json::qstr(value.get<std::string>());
    const auto found = fromWireValue<E>(word);
    // Both values go into one arg() call, which fills the places in a single pass, so a "%1"
    // inside the received word is left as it is.
    if (!found) throw JsonReadError(QStringLiteral("%1: unknown value \"%2\"").arg(QLatin1String(key), word));
    return *found;
}

// Only an absent value gives none. A word outside the enumeration still throws, so callers that
// add a default do not hide an unknown word.
template <DescribedEnum E>
std::optional<E> optWord(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (!value) return std::nullopt;
    return wordOf<E>(*value, key);
}

// Unlike optWord it has no none to return, so an absent key is an error of its own before the word
// is looked at.
template <DescribedEnum E>
E requiredWord(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (!value) wrongKind(key, "present");
    return wordOf<E>(*value, key);
}

// The result points into the object and copies nothing, so it must not outlive the JSON; null
// means that there is no list to walk.
const Json *optList(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (value && !value->is_array()) wrongKind(key, "a list");
    return value;
}

// Copies the value without checking its kind, so a text, a number or an object is kept just as it
// came.
std::optional<JsonValue> raw(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (!value) return std::nullopt;
    return JsonValue(*value);
}

// Keeps the order of the array, and an empty array gives an empty list. An element that throws
// ends the loop, and the records read before it are dropped.
template <class Item, class Read>
QList<Item> listOf(const Json &json, Read read) {
    if (!json.is_array()) wrongKind("list", "an array");
    QList<Item> out;
    out.reserve(qsizetype(json.size()));
    for (const auto &element : json) out.append(read(element));
    return out;
}

// Values as the wire writes them: enumerations as their wire words, none as null.
Json wire(const QString &text) { return json::str(text); }
Json wire(int number) { return number; }
Json wire(double number) { return number; }
// Without its own overload a flag would be promoted to int and written as 1 or 0 instead of true
// or false.
Json wire(bool flag) { return flag; }
Json wire(const JsonValue &value) { return *value; }
Json wire(const OperatingHours &hours) { return toJson(hours); }
Json wire(const TemperatureZone &zone) { return toJson(zone); }
Json wire(const TemperatureZonePayload &zone) { return toJson(zone); }
template <DescribedEnum E>
Json wire(E value) {
    return json::str(wireValue(value));
}
// Starts from an explicit array so that an empty list is written as [] and not as null; the
// repository drops nulls but sends an empty list.
template <class T>
Json wire(const QList<T> &values) {
    Json list = Json::array();
    for (const auto &value : values) list.push_back(wire(value));
    return list;
}
// Stands after the list overload so that an optional holding a list finds it: for such library
// types the name is looked up where this template is written.
template <class T>
Json wire(const std::optional<T> &value) {
    return value ? wire(*value) : Json(nullptr);
}

// The keys from "type" on, which both warehouse payloads share in the same order.
template <class Payload>
void putWarehouseTail(Json &body, const Payload &p) {
    // Any payload type with these field names fits; a field renamed in just one of the two stops
    // the build for that one. Callers put their own leading keys in first, so these follow them.
    body["type"] = wire(p.type);
    body["capacity"] = wire(p.capacity);
    body["capacity_unit"] = wire(p.capacityUnit);
    body["is_default"] = wire(p.isDefault);
    body["status"] = wire(p.status);
    body["contact_name"] = wire(p.contactName);
    body["phone"] = wire(p.phone);
    body["special_handling"] = wire(p.specialHandling);
    body["operating_hours"] = wire(p.operatingHours);
}

// Holds the keys that creating and updating a location have in common; the update adds its status
// afterwards.
template <class Payload>
Json zoneJson(const Payload &p) {
    // Each inner pair starts with a text, which is what makes the JSON library build an object
    // from these braces and not an array of arrays.
    return Json{{"name", wire(p.name)},
                {"code", wire(p.code)},
                {"bin_location", wire(p.binLocation)},
                {"type", wire(p.type)},
                {"parent_id", wire(p.parentId)},
                {"capacity", wire(p.capacity)},
                {"capacity_unit", wire(p.capacityUnit)},
                {"product_type_restrictions", wire(p.productTypeRestrictions)},
                {"temperature_zone", wire(p.temperatureZone)}};
}

} // namespace warehouse_json_detail

using namespace warehouse_json_detail;

// The values fill the struct by position, and the first three are all texts, so a swapped pair
// would still compile. The opening and closing times are required even when is_closed is true.
OperatingHours operatingHoursFromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "operating_hours");
    return {requiredText(o, "day"), requiredText(o, "open"), requiredText(o, "close"), optFlag(o, "is_closed")};
}

// Filled by position too: min and max have the same type, so their order here must follow the
// order of the struct's members.
TemperatureZone temperatureZoneFromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "temperature_zone");
    return {requiredDecimal(o, "min"), requiredDecimal(o, "max"), requiredWord<TemperatureUnit>(o, "unit")};
}

Warehouse warehouseFromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "warehouse");
    Warehouse w;
    w.id = requiredText(o, "_id");
    w.name = requiredText(o, "name");
    w.code = requiredText(o, "code");
    w.storeId = requiredText(o, "store_id");
    w.locationId = wire_json::optText(o, "location_id");
    w.type = optWord<WarehouseType>(o, "type");
    w.capacity = wire_json::optDecimal(o, "capacity");
    w.capacityUnit = optWord<WarehouseCapacityUnit>(o, "capacity_unit");
    w.capacityUsed = wire_json::optDecimal(o, "capacity_used");
    // A missing flag reads as false and a missing status below as active; a wrong kind or an
    // unknown word still throws and does not fall back.
    w.isDefault = optFlag(o, "is_default").value_or(false);
    w.status = optWord<Status>(o, "status").value_or(Status::active);
    w.contactName = wire_json::optText(o, "contact_name");
    w.phone = wire_json::optText(o, "phone");
    // An absent list leaves the field empty, the same as an empty array; one bad element fails the
    // whole warehouse.
    if (const Json *list = optList(o, "special_handling"))
        for (const auto &word : *list) w.specialHandling.append(wordOf<SpecialHandlingType>(word, "special_handling"));
    if (const Json *list = optList(o, "operating_hours"))
        for (const auto &entry : *list) w.operatingHours.append(operatingHoursFromJson(entry));
    // The counts come as any JSON number, so 12 and 12.0 both give 12, and an absent count gives
    // 0.
    w.totalSkuCount = wholeNumber(o, "total_sku_count");
    // An absent total becomes 0.0, unlike the capacities above, which stay none when they were not
    // sent.
    w.totalInventoryValue = wire_json::optDecimal(o, "total_inventory_value").value_or(0.0);
    w.locationCount = wholeNumber(o, "location_count");
    w.createdAt = raw(o, "created_at");
    w.updatedAt = raw(o, "updated_at");
    return w;
}

WarehouseLocation warehouseLocationFromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "location");
    WarehouseLocation l;
    l.id = requiredText(o, "_id");
    l.warehouseId = requiredText(o, "warehouse_id");
    l.name = requiredText(o, "name");
    l.code = requiredText(o, "code");
    l.type = optWord<LocationType>(o, "type");
    l.parentId = wire_json::optText(o, "parent_id");
    l.capacity = wire_json::optDecimal(o, "capacity");
    // Free text here, while a warehouse reads the same key as an enumeration; a unit unknown to
    // that enumeration is therefore accepted for a location.
    l.capacityUnit = wire_json::optText(o, "capacity_unit");
    l.capacityUsed = wire_json::optDecimal(o, "capacity_used");
    if (const Json *list = optList(o, "product_type_restrictions"))
        for (const auto &entry : *list) {
            // Each element is checked because optList tests only the container; a null among the
            // texts fails too.
            if (!entry.is_string()) wrongKind("product_type_restrictions", "a list of texts");
            l.productTypeRestrictions << json::qstr(entry.get<std::string>());
        }
    if (const Json *zone = wire_json::nested(o, "temperature_zone")) l.temperatureZone = temperatureZoneFromJson(*zone);
    l.binLocation = wire_json::optText(o, "bin_location");
    l.status = optWord<Status>(o, "status").value_or(Status::active);
    l.createdAt = raw(o, "created_at");
    l.updatedAt = raw(o, "updated_at");
    return l;
}

// The value must be an array already; unwrapping an answer that holds the list under "data" is
// done in the repository before this is called.
QList<Warehouse> warehouseListFromJson(const Json &json) { return listOf<Warehouse>(json, warehouseFromJson); }

QList<WarehouseLocation> warehouseLocationListFromJson(const Json &json) {
    return listOf<WarehouseLocation>(json, warehouseLocationFromJson);
}

Json toJson(const OperatingHours &h) {
    return Json{{"day", wire(h.day)}, {"open", wire(h.open)}, {"close", wire(h.close)}, {"is_closed", wire(h.isClosed)}};
}

Json toJson(const TemperatureZone &z) { return Json{{"min", wire(z.min)}, {"max", wire(z.max)}, {"unit", wire(z.unit)}}; }

// Uses the same keys as warehouseFromJson, with none as null, so a written record can be read
// back. The two timestamps are written in the form they arrived in.
Json toJson(const Warehouse &w) {
    return Json{{"_id", wire(w.id)},
                {"name", wire(w.name)},
                {"code", wire(w.code)},
                {"store_id", wire(w.storeId)},
                {"location_id", wire(w.locationId)},
                {"type", wire(w.type)},
                {"capacity", wire(w.capacity)},
                {"capacity_unit", wire(w.capacityUnit)},
                {"capacity_used", wire(w.capacityUsed)},
                {"is_default", wire(w.isDefault)},
                {"status", wire(w.status)},
                {"contact_name", wire(w.contactName)},
                {"phone", wire(w.phone)},
                {"special_handling", wire(w.specialHandling)},
                {"operating_hours", wire(w.operatingHours)},
                {"total_sku_count", wire(w.totalSkuCount)},
                {"total_inventory_value", wire(w.totalInventoryValue)},
                {"location_count", wire(w.locationCount)},
                {"created_at", wire(w.createdAt)},
                {"updated_at", wire(w.updatedAt)}};
}

Json toJson(const WarehouseLocation &l) {
    return Json{{"_id", wire(l.id)},
                {"warehouse_id", wire(l.warehouseId)},
                {"name", wire(l.name)},
                {"code", wire(l.code)},
                {"type", wire(l.type)},
                {"parent_id", wire(l.parentId)},
                {"capacity", wire(l.capacity)},
                {"capacity_unit", wire(l.capacityUnit)},
                {"capacity_used", wire(l.capacityUsed)},
                {"product_type_restrictions", wire(l.productTypeRestrictions)},
                {"temperature_zone", wire(l.temperatureZone)},
                {"bin_location", wire(l.binLocation)},
                {"status", wire(l.status)},
                {"created_at", wire(l.createdAt)},
                {"updated_at", wire(l.updatedAt)}};
}

// Values left open are written as null here; the repository's queryOf turns the rest into query
// parameters and skips those.
Json toJson(const WarehouseListQuery &q) {
    return Json{{"page", wire(q.page)},     {"limit", wire(q.limit)}, {"store_id", wire(q.storeId)},
                {"search", wire(q.search)}, {"type", wire(q.type)},   {"status", wire(q.status)}};
}

Json toJson(const CreateWarehousePayload &p) {
    Json body{{"name", wire(p.name)}, {"location_id", wire(p.locationId)}, {"code", wire(p.code)}};
    putWarehouseTail(body, p);
    return body;
}

// Has no "code", unlike the create payload: an update does not send one, so it cannot change it.
Json toJson(const UpdateWarehousePayload &p) {
    Json body{{"name", wire(p.name)}, {"location_id", wire(p.locationId)}};
    putWarehouseTail(body, p);
    return body;
}

Json toJson(const TemperatureZonePayload &p) { return Json{{"min", wire(p.min)}, {"max", wire(p.max)}, {"unit", wire(p.unit)}}; }

Json toJson(const CreateLocationPayload &p) { return zoneJson(p); }

Json toJson(const UpdateLocationPayload &p) {
    Json body = zoneJson(p);
    // Added after the shared keys, since a status is sent for an update but not when a location is
    // created.
    body["status"] = wire(p.status);
    return body;
}

} // namespace warehouse
