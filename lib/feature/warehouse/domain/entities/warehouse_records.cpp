/*
 * Gives the warehouse records and request payloads their text form and their hash, in step with
 * the defaulted operator== in the headers. A toString chains the fields into a Fields builder and
 * ends with str(); a qHash streams the same fields into a Hash started from the seed and the
 * record's Kind and ends with value(). Payload pairs that share a run of fields go through
 * templates, so a shared field is listed once for the text and once for the hash. A field added to
 * a struct joins operator== by itself but must be added here by hand.
 */
#include "feature/warehouse/domain/entities/warehouse.h"
#include "feature/warehouse/domain/entities/warehouse_requests.h"
#include "feature/warehouse/domain/entities/warehouse_text_form.h"

namespace warehouse {

using text_form::Fields;
using text_form::Hash;
using text_form::Kind;

QString toString(const OperatingHours &h) {
    return Fields(QStringLiteral("OperatingHours"))
        .add("day", h.day)
        .add("open", h.open)
        .add("close", h.close)
        .add("isClosed", h.isClosed)
        .str();
}

// Equal records must give equal hashes for QHash and QSet to find them. That holds as long as
// nothing outside operator== goes in; a compared field left out would only cost extra collisions.
std::size_t qHash(const OperatingHours &h, std::size_t seed) {
    return (Hash(seed, Kind::operatingHours) << h.day << h.open << h.close << h.isClosed).value();
}

QString toString(const TemperatureZone &z) {
    return Fields(QStringLiteral("TemperatureZone")).add("min", z.min).add("max", z.max).add("unit", z.unit).str();
}

// The kind is passed with the seed because TemperatureZone and TemperatureZonePayload carry the
// same min, max and unit: with 2, 8 and celsius in both, the kind is the one input that differs.
std::size_t qHash(const TemperatureZone &z, std::size_t seed) {
    return (Hash(seed, Kind::temperatureZone) << z.min << z.max << z.unit).value();
}

// The labels are typed by hand and not tied to the members, so a renamed field needs its string
// changed too.
QString toString(const Warehouse &w) {
    return Fields(QStringLiteral("Warehouse"))
        .add("id", w.id)
        .add("name", w.name)
        .add("code", w.code)
        .add("storeId", w.storeId)
        .add("locationId", w.locationId)
        .add("type", w.type)
        .add("capacity", w.capacity)
        .add("capacityUnit", w.capacityUnit)
        .add("capacityUsed", w.capacityUsed)
        .add("isDefault", w.isDefault)
        .add("status", w.status)
        .add("contactName", w.contactName)
        .add("phone", w.phone)
        .add("specialHandling", w.specialHandling)
        .add("operatingHours", w.operatingHours)
        .add("totalSkuCount", w.totalSkuCount)
        .add("totalInventoryValue", w.totalInventoryValue)
        .add("locationCount", w.locationCount)
        .add("createdAt", w.createdAt)
        .add("updatedAt", w.updatedAt)
        .str();
}

// The dates and counts go in as well, since operator== compares them. Two loads of one warehouse
// that differ just in updatedAt are therefore different keys, in spite of the same id.
std::size_t qHash(const Warehouse &w, std::size_t seed) {
    return (Hash(seed, Kind::warehouse) << w.id << w.name << w.code << w.storeId << w.locationId << w.type << w.capacity
                                        << w.capacityUnit << w.capacityUsed << w.isDefault << w.status << w.contactName
                                        << w.phone << w.specialHandling << w.operatingHours << w.totalSkuCount
                                        << w.totalInventoryValue << w.locationCount << w.createdAt << w.updatedAt)
        .value();
}

QString toString(const WarehouseLocation &l) {
    return Fields(QStringLiteral("WarehouseLocation"))
        .add("id", l.id)
        .add("warehouseId", l.warehouseId)
        .add("name", l.name)
        .add("code", l.code)
        .add("type", l.type)
        .add("parentId", l.parentId)
        .add("capacity", l.capacity)
        .add("capacityUnit", l.capacityUnit)
        .add("capacityUsed", l.capacityUsed)
        .add("productTypeRestrictions", l.productTypeRestrictions)
        .add("temperatureZone", l.temperatureZone)
        .add("binLocation", l.binLocation)
        .add("status", l.status)
        .add("createdAt", l.createdAt)
        .add("updatedAt", l.updatedAt)
        .str();
}

std::size_t qHash(const WarehouseLocation &l, std::size_t seed) {
    return (Hash(seed, Kind::location) << l.id << l.warehouseId << l.name << l.code << l.type << l.parentId << l.capacity
                                       << l.capacityUnit << l.capacityUsed << l.productTypeRestrictions
                                       << l.temperatureZone << l.binLocation << l.status << l.createdAt << l.updatedAt)
        .value();
}

QString toString(const WarehouseListQuery &q) {
    return Fields(QStringLiteral("WarehouseListQuery"))
        .add("page", q.page)
        .add("limit", q.limit)
        .add("storeId", q.storeId)
        .add("search", q.search)
        .add("type", q.type)
        .add("status", q.status)
        .str();
}

std::size_t qHash(const WarehouseListQuery &q, std::size_t seed) {
    return (Hash(seed, Kind::listQuery) << q.page << q.limit << q.storeId << q.search << q.type << q.status).value();
}

namespace warehouse_records_detail {

// The fields from "type" on, which both warehouse payloads share in the same order.
template <class Payload>
Fields &warehouseTail(Fields &fields, const Payload &p) {
    // Works for both payloads because only the member names have to match: type is a plain
    // WarehouseType when creating and an optional one when updating, and add is called the same
    // way on either. The caller's builder is extended in place.
    return fields.add("type", p.type)
        .add("capacity", p.capacity)
        .add("capacityUnit", p.capacityUnit)
        .add("isDefault", p.isDefault)
        .add("status", p.status)
        .add("contactName", p.contactName)
        .add("phone", p.phone)
        .add("specialHandling", p.specialHandling)
        .add("operatingHours", p.operatingHours);
}

// Must name the same members as warehouseTail; a field put into just one of them would show in the
// text without counting in the hash, or the other way round.
template <class Payload>
Hash &warehouseTailHash(Hash &hash, const Payload &p) {
    return hash << p.type << p.capacity << p.capacityUnit << p.isDefault << p.status << p.contactName << p.phone
                << p.specialHandling << p.operatingHours;
}

} // namespace warehouse_records_detail

QString toString(const CreateWarehousePayload &p) {
    // The builder is a named variable because warehouseTail takes an lvalue. The order is that of
    // the struct: name, locationId and code, then the shared fields from type on.
    Fields fields(QStringLiteral("CreateWarehousePayload"));
    fields.add("name", p.name).add("locationId", p.locationId).add("code", p.code);
    return warehouse_records_detail::warehouseTail(fields, p).str();
}

std::size_t qHash(const CreateWarehousePayload &p, std::size_t seed) {
    Hash hash(seed, Kind::createWarehouse);
    hash << p.name << p.locationId << p.code;
    return warehouse_records_detail::warehouseTailHash(hash, p).value();
}

QString toString(const UpdateWarehousePayload &p) {
    Fields fields(QStringLiteral("UpdateWarehousePayload"));
    fields.add("name", p.name).add("locationId", p.locationId);
    return warehouse_records_detail::warehouseTail(fields, p).str();
}

std::size_t qHash(const UpdateWarehousePayload &p, std::size_t seed) {
    Hash hash(seed, Kind::updateWarehouse);
    hash << p.name << p.locationId;
    return warehouse_records_detail::warehouseTailHash(hash, p).value();
}

QString toString(const TemperatureZonePayload &p) {
    return Fields(QStringLiteral("TemperatureZonePayload")).add("min", p.min).add("max", p.max).add("unit", p.unit).str();
}

std::size_t qHash(const TemperatureZonePayload &p, std::size_t seed) {
    return (Hash(seed, Kind::zonePayload) << p.min << p.max << p.unit).value();
}

namespace warehouse_records_detail {

// The fields both zone payloads share, in their order.
template <class Payload>
Fields &zoneFields(Fields &&fields, const Payload &p) {
    // Takes the temporary builder the callers create and hands back a reference, good until the
    // end of the caller's full expression. Callers therefore finish with str() in the same
    // statement and must not keep the reference.
    return fields.add("name", p.name)
        .add("code", p.code)
        .add("binLocation", p.binLocation)
        .add("type", p.type)
        .add("parentId", p.parentId)
        .add("capacity", p.capacity)
        .add("capacityUnit", p.capacityUnit)
        .add("productTypeRestrictions", p.productTypeRestrictions)
        .add("temperatureZone", p.temperatureZone);
}

// Takes and returns the hash by value, so a caller can stream more into the result, as the update
// overload does with status.
template <class Payload>
Hash zoneHash(Hash hash, const Payload &p) {
    return hash << p.name << p.code << p.binLocation << p.type << p.parentId << p.capacity << p.capacityUnit
                << p.productTypeRestrictions << p.temperatureZone;
}

} // namespace warehouse_records_detail

using warehouse_records_detail::zoneFields;
using warehouse_records_detail::zoneHash;

QString toString(const CreateLocationPayload &p) { return zoneFields(Fields(QStringLiteral("CreateLocationPayload")), p).str(); }

// status comes last, as in the struct, and only here: CreateLocationPayload has no such field.
QString toString(const UpdateLocationPayload &p) {
    return zoneFields(Fields(QStringLiteral("UpdateLocationPayload")), p).add("status", p.status).str();
}

std::size_t qHash(const CreateLocationPayload &p, std::size_t seed) {
    return zoneHash(Hash(seed, Kind::createLocation), p).value();
}

std::size_t qHash(const UpdateLocationPayload &p, std::size_t seed) {
    return (zoneHash(Hash(seed, Kind::updateLocation), p) << p.status).value();
}

} // namespace warehouse
