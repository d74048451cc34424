/*
 * Serves warehouses and the location trees inside them to the store chosen in the session. A
 * handler takes the store from the session, loads the record only if it belongs to that store,
 * lets the field functions check the body and pick the keys to keep, and then writes to the
 * document store. Checks report failure by throwing HttpError, so they have to run before the
 * first write. SKU counts, stock value and location counts are worked out for each answer from
 * product rows and nodes and are not written to the warehouse record, so they need no upkeep when
 * stock moves.
 */
#include "routes/warehouse_routes.h"

#include "backend.h"
#include "routes/router.h"
#include "seed/inventory_seed.h"
#include "store/document_store.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace standin {

namespace warehouse_routes_detail {

// Stock has no collection of its own here: it is read from the "inventories" rows inside the
// product documents.
const QString kWarehouseDocs = QStringLiteral("warehouses");
const QString kStockDocs = QStringLiteral("pos_products");
const QString kStoreAddressDocs = QStringLiteral("locations");

// Returns the error instead of throwing it, so that the throw stays visible at the place where the
// check fails.
HttpError warehouseRefused(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }
HttpError warehouseMissing(const QString &what, const QString &id) {
    return HttpError(404, QStringLiteral("No %1 with id %2").arg(what, id), QStringLiteral("not_found"));
}

// The store id comes from the session and not from the path or body; the ownership checks below
// compare against it.
QString warehouseStoreOf(const Request &request) {
    if (request.session.storeId.isEmpty())
        throw HttpError(403, QStringLiteral("Select a store first"), QStringLiteral("forbidden"));
    return request.session.storeId;
}

// Stock staff choose warehouses without managing them: either view grant reads.
void requireWarehouseRead(Backend &backend, const Request &request) {
    // The read routes are registered with a session and no grant, so this call is what checks the
    // grants; a new read route must make it too.
    const QString store = warehouseStoreOf(request);
    auto &accounts = backend.accounts();
    const QString user = request.session.userId;
    if (accounts.hasPermission(user, store, QStringLiteral("warehouse"), QStringLiteral("view")) ||
        accounts.hasPermission(user, store, QStringLiteral("inventory"), QStringLiteral("view")))
        return;
    throw HttpError(403, QStringLiteral("Missing permission warehouse view"), QStringLiteral("forbidden"));
}

// An absent parameter gives the fallback, a malformed one is refused and a large one is lowered
// without an error. With a fallback of 20 and a most of 200, no limit gives 20, "500" gives 200,
// and "0" or "abc" gives 422.
int warehousePaging(const Request &request, const char *name, int fallback, int most) {
    const QString key = QLatin1String(name);
    if (!request.query.hasQueryItem(key)) return fallback;
    bool ok = false;
    const int value = request.queryValue(key).trimmed().toInt(&ok);
    if (!ok || value < 1) throw warehouseRefused(QStringLiteral("%1 must be a positive whole number").arg(key));
    return std::min(value, most);
}

// A warehouse of another store gets the same 404 as an id that does not exist, so the answer does
// not tell the two apart.
Json ownWarehouse(Backend &backend, const QString &id, const QString &store) {
    auto found = backend.documents().get(kWarehouseDocs, id);
    if (!found || textOf(*found, "store_id") != store) throw warehouseMissing(QStringLiteral("warehouse"), id);
    return *found;
}

std::vector<Json> nodesOf(Backend &backend, const QString &warehouseId) {
    return backend.documents().findBy(seed::kWarehouseNodes, QStringLiteral("warehouse_id"), str(warehouseId));
}

// A node of a warehouse of the caller's store, with that warehouse.
std::pair<Json, Json> ownNode(Backend &backend, const Request &request) {
    // The path holds no warehouse id, and a node is tied to its store only through its warehouse,
    // so ownership takes two lookups. Failing either one reads as a missing location.
    const QString id = request.params.value(QStringLiteral("nodeId"));
    const auto node = backend.documents().get(seed::kWarehouseNodes, id);
    if (!node) throw warehouseMissing(QStringLiteral("location"), id);
    const auto warehouse = backend.documents().get(kWarehouseDocs, textOf(*node, "warehouse_id"));
    if (!warehouse || textOf(*warehouse, "store_id") != warehouseStoreOf(request))
        throw warehouseMissing(QStringLiteral("location"), id);
    return {*node, *warehouse};
}

// Running totals for one warehouse. The SKUs are a set, so several rows of the same product and
// variant count once, while the value adds up over all of them.
struct StockFigures {
    QSet<QString> skus;
    // Whole cents, so that adding many rows does not pile up floating-point error; withFigures
    // divides by 100 at the end.
    qint64 cents = 0;
};

// The SKUs held (rows with units on hand) and the stock value at cost, per warehouse of the store.
QHash<QString, StockFigures> stockFiguresOf(Backend &backend, const QString &store) {
    QHash<QString, StockFigures> figures;
    for (const auto &product : backend.documents().findBy(kStockDocs, QStringLiteral("store_id"), str(store))) {
        const Json cost = product.value("cost_price", Json());
        // Without a numeric cost price the selling price stands in, and a product with neither
        // counts as 0.
        const double unit = cost.is_number() ? cost.get<double>() : product.value("selling_price", 0.0);
        for (const auto &row : product.value("inventories", Json::array())) {
            const qint64 quantity = row.value("quantity", qint64{0});
            if (quantity <= 0) continue;
            // The entry is created on the first row with units on hand, so a warehouse with no
            // such rows is absent from the result.
            auto &f = figures[textOf(row, "warehouse_id")];
            const Json variant = row.value("variant_id", Json());
            // The key is the product id, a slash and the variant id. A row without a variant ends
            // at the slash, which keeps it apart from the rows of that product's variants.
            f.skus.insert(textOf(product, "_id") + QLatin1Char('/') + (variant.is_string() ? qstr(variant.get<std::string>()) : QString()));
            // Rounded per row: 3 units at 1.25 add 375 cents.
            f.cents += std::llround(double(quantity) * unit * 100.0);
        }
    }
    return figures;
}

// Takes the warehouse by value and adds the figures to that copy. The hash's value() gives a
// default entry for an unknown id, so a warehouse without stock shows 0 SKUs and a value of 0.
Json withFigures(Json warehouse, const QHash<QString, StockFigures> &figures, int nodeCount) {
    const auto f = figures.value(textOf(warehouse, "_id"));
    warehouse["total_sku_count"] = int(f.skus.size());
    warehouse["total_inventory_value"] = double(f.cents) / 100.0;
    warehouse["location_count"] = nodeCount;
    return warehouse;
}

// For answers about a single warehouse. It reads all of the store's products, so the list handler
// computes the figures once and calls withFigures directly instead of calling this for each item.
Json answeredWarehouse(Backend &backend, const Json &warehouse) {
    const QString id = textOf(warehouse, "_id");
    return withFigures(warehouse, stockFiguresOf(backend, textOf(warehouse, "store_id")), int(nodesOf(backend, id).size()));
}

// Treats an explicit null like an absent key. The pointer leads into the body, so the body must
// outlive it.
const Json *given(const Json &body, const char *key) {
    const auto it = body.find(key);
    return it == body.end() || it->is_null() ? nullptr : &*it;
}

// An absent or null value passes. Where the key is compulsory the caller has to test for it first,
// as the create handler does for "type".
void requireWord(const Json &body, const char *key, const QStringList &words) {
    const Json *value = given(body, key);
    if (!value) return;
    if (!value->is_string() || !words.contains(qstr(value->get<std::string>())))
        throw warehouseRefused(QStringLiteral("%1 must be one of %2").arg(QLatin1String(key), words.join(QStringLiteral(", "))));
}

// Zero is allowed. The type test comes first because reading a non-number as a double would throw
// a JSON error instead of the 422.
void requireAmount(const Json &body, const char *key) {
    const Json *value = given(body, key);
    if (value && (!value->is_number() || !std::isfinite(value->get<double>()) || value->get<double>() < 0))
        throw warehouseRefused(QStringLiteral("%1 must be a number of at least 0").arg(QLatin1String(key)));
}

void requireFlag(const Json &body, const char *key) {
    const Json *value = given(body, key);
    if (value && !value->is_boolean()) throw warehouseRefused(QStringLiteral("%1 must be true or false").arg(QLatin1String(key)));
}

// A warehouse stands at one of its store's addresses.
void requireStoreAddress(Backend &backend, const Json &body, const QString &store) {
    // An absent key passes, so a change can leave the address alone; a key that is present must
    // name an address, and null or blank text is refused.
    if (!body.contains("location_id")) return;
    const Json &value = body.at("location_id");
    const QString id = value.is_string() ? qstr(value.get<std::string>()).trimmed() : QString();
    if (id.isEmpty()) throw warehouseRefused(QStringLiteral("location_id is required"));
    const auto address = backend.documents().get(kStoreAddressDocs, id);
    if (!address || textOf(*address, "store_id") != store)
        throw warehouseRefused(QStringLiteral("location_id names no location of this store"));
}

// The accepted words for each field. They are matched exactly, including case, and also make up
// the text of the refusal.
const QStringList kWarehouseTypes{QStringLiteral("storage"), QStringLiteral("retail"), QStringLiteral("distribution"),
                                  QStringLiteral("cold_storage"), QStringLiteral("virtual")};
const QStringList kCapacityUnits{QStringLiteral("cubic_meters"), QStringLiteral("pallet"), QStringLiteral("square_meters")};
const QStringList kHandlings{QStringLiteral("hazmat"), QStringLiteral("fragile"), QStringLiteral("temperature_controlled")};
const QStringList kStatuses{QStringLiteral("active"), QStringLiteral("inactive"), QStringLiteral("pending")};
const QStringList kNodeTypes{QStringLiteral("zone"), QStringLiteral("aisle"), QStringLiteral("bay"), QStringLiteral("shelf"),
                             QStringLiteral("bin")};

// The keys of a warehouse body that the record keeps, each checked; absent keys are not touched.
Json warehouseFields(const Json &body) {
    for (const char *key : {"name", "location_id", "contact_name", "phone"}) optionalText(body, key);
    requireWord(body, "type", kWarehouseTypes);
    requireWord(body, "capacity_unit", kCapacityUnits);
    requireWord(body, "status", kStatuses);
    requireAmount(body, "capacity");
    requireFlag(body, "is_default");
    // An empty list passes and is stored as one; only the words inside are checked.
    if (const Json *list = given(body, "special_handling")) {
        if (!list->is_array()) throw warehouseRefused(QStringLiteral("special_handling must be a list"));
        for (const auto &word : *list)
            if (!word.is_string() || !kHandlings.contains(qstr(word.get<std::string>())))
                throw warehouseRefused(QStringLiteral("special_handling must hold %1").arg(kHandlings.join(QStringLiteral(", "))));
    }
    if (const Json *list = given(body, "operating_hours")) {
        if (!list->is_array()) throw warehouseRefused(QStringLiteral("operating_hours must be a list"));
        for (const auto &entry : *list) {
            if (!entry.is_object()) throw warehouseRefused(QStringLiteral("operating_hours must hold objects"));
            // The three texts are required for closed days as well, since is_closed is checked
            // after them and does not relax them.
            for (const char *key : {"day", "open", "close"}) requireText(entry, key);
            requireFlag(entry, "is_closed");
        }
    }
    // Builds the record from a fixed list of keys, so store_id, the computed figures or unknown
    // keys in a body never reach it. "code" is left out on purpose of the callers: create sets it
    // separately and a change refuses it.
    Json fields = Json::object();
    for (const char *key : {"name", "location_id", "type", "capacity", "capacity_unit", "is_default", "status",
                            "contact_name", "phone", "special_handling", "operating_hours"})
        if (body.contains(key)) fields[key] = body.at(key);
    return fields;
}

// A new default unsets every other default of the store.
void keepOneDefault(Backend &backend, const QString &store, const QString &defaultId) {
    // Skips defaultId itself, so the new default has to be stored already and its id known before
    // this runs. Only records that are still marked get a write.
    for (const auto &w : backend.documents().findBy(kWarehouseDocs, QStringLiteral("store_id"), str(store)))
        if (textOf(w, "_id") != defaultId && boolOf(w, "is_default"))
            backend.documents().update(kWarehouseDocs, textOf(w, "_id"), {{"is_default", false}});
}

// Starts at the number of warehouses plus one and counts up past codes in use. If WH-001 and
// WH-003 remain after a deletion, it starts at 3, finds that taken and returns WH-004. The loop
// ends because the set of taken codes is finite.
QString freeCode(Backend &backend, const QString &store) {
    QSet<QString> taken;
    const auto all = backend.documents().findBy(kWarehouseDocs, QStringLiteral("store_id"), str(store));
    for (const auto &w : all) taken.insert(textOf(w, "code"));
    for (int n = int(all.size()) + 1;; ++n) {
        // Padded to at least three digits: 7 gives WH-007 and 1000 gives WH-1000.
        const QString code = QStringLiteral("WH-%1").arg(n, 3, 10, QLatin1Char('0'));
        if (!taken.contains(code)) return code;
    }
}

// A row counts by naming the warehouse, whatever its quantity, so a deletion cannot leave one of
// the store's stock rows pointing at a warehouse that is gone.
bool holdsStock(Backend &backend, const QString &store, const QString &warehouseId) {
    for (const auto &product : backend.documents().findBy(kStockDocs, QStringLiteral("store_id"), str(store)))
        for (const auto &row : product.value("inventories", Json::array()))
            if (textOf(row, "warehouse_id") == warehouseId) return true;
    return false;
}

// The counterpart of warehouseFields for tree nodes. It copies "name" and "code" without checking
// them, so the handlers run requireText on these first. It does not look the parent up either;
// requireParent does that on the result.
Json nodeFields(const Json &body) {
    for (const char *key : {"bin_location", "capacity_unit", "parent_id"}) optionalText(body, key);
    requireWord(body, "type", kNodeTypes);
    requireWord(body, "status", kStatuses);
    requireAmount(body, "capacity");
    if (const Json *list = given(body, "product_type_restrictions")) {
        if (!list->is_array() || std::any_of(list->begin(), list->end(), [](const Json &e) { return !e.is_string(); }))
            throw warehouseRefused(QStringLiteral("product_type_restrictions must be a list of texts"));
    }
    if (const Json *zone = given(body, "temperature_zone")) {
        if (!zone->is_object()) throw warehouseRefused(QStringLiteral("temperature_zone must be an object"));
        // Both bounds must be numbers before they are compared; equal bounds are accepted, so a
        // zone may be held at a single temperature.
        for (const char *key : {"min", "max"})
            if (!zone->contains(key) || !zone->at(key).is_number())
                throw warehouseRefused(QStringLiteral("temperature_zone.%1 must be a number").arg(QLatin1String(key)));
        if (zone->at("min").get<double>() > zone->at("max").get<double>())
            throw warehouseRefused(QStringLiteral("temperature_zone.min must not exceed its max"));
        // Tested separately because requireWord lets an absent key pass.
        if (!zone->contains("unit")) throw warehouseRefused(QStringLiteral("temperature_zone.unit is required"));
        requireWord(*zone, "unit", {QStringLiteral("celsius"), QStringLiteral("fahrenheit")});
    }
    // A warehouse_id in the body is dropped here, so a request cannot move a node to another
    // warehouse.
    Json fields = Json::object();
    for (const char *key : {"name", "code", "bin_location", "type", "parent_id", "capacity", "capacity_unit",
                            "product_type_restrictions", "temperature_zone", "status"})
        if (body.contains(key)) fields[key] = body.at(key);
    return fields;
}

// The node and every node below it.
QSet<QString> subtreeOf(const std::vector<Json> &nodes, const QString &rootId) {
    QSet<QString> chosen{rootId};
    // Repeats passes until one adds nothing, because a child may be stored before its parent. With
    // the order bin, shelf, zone and the zone as root, the first pass adds the shelf, the second
    // the bin and the third ends the loop. Only ids not yet chosen are added, so even a ring of
    // parents comes to an end.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto &n : nodes)
            if (!chosen.contains(textOf(n, "_id")) && chosen.contains(textOf(n, "parent_id"))) {
                chosen.insert(textOf(n, "_id"));
                grew = true;
            }
    }
    return chosen;
}

// A parent must be a node of the same warehouse and, on a change, not the node or one below it.
void requireParent(Backend &backend, const Json &fields, const QString &warehouseId, const QString &movingId = {}) {
    const Json *parent = given(fields, "parent_id");
    // No parent, or null, means a node at the top of the tree.
    if (!parent) return;
    // Expects the result of nodeFields, where parent_id has been through the text check; reading
    // another type as a string would throw.
    const QString parentId = qstr(parent->get<std::string>());
    if (!warehouseNode(backend, warehouseId, parentId))
        throw warehouseRefused(QStringLiteral("parent_id is not a location of this warehouse"));
    // Hanging a node below its own descendant would cut that branch off from the root as a ring. A
    // new node has no descendants, so create leaves movingId empty and skips this.
    if (!movingId.isEmpty() && subtreeOf(nodesOf(backend, warehouseId), movingId).contains(parentId))
        throw warehouseRefused(QStringLiteral("parent_id must not be the location itself or one below it"));
}

} // namespace warehouse_routes_detail

using namespace warehouse_routes_detail;

// Compares the warehouse only, not the store, so the caller must already know that the warehouse
// belongs to the session's store.
std::optional<Json> warehouseNode(Backend &backend, const QString &warehouseId, const QString &nodeId) {
    auto node = backend.documents().get(seed::kWarehouseNodes, nodeId);
    if (!node || textOf(*node, "warehouse_id") != warehouseId) return std::nullopt;
    return node;
}

void addWarehouseRoutes(Router &router, Backend &backend) {
    auto *b = &backend;
    const Permission manage{QStringLiteral("warehouse"), QStringLiteral("manage")};
    // The write handlers make no grant check of their own; they rely on this access rule and check
    // only that the record belongs to the store.
    const Access writes{Caller::session, {}, manage, manage, manage};

    router.add(QStringLiteral("GET"), QStringLiteral("warehouses"), Access::of(Caller::session), [b](const Request &request) {
        requireWarehouseRead(*b, request);
        const QString store = warehouseStoreOf(request);
        const int page = warehousePaging(request, "page", 1, 1 << 20);
        const int limit = warehousePaging(request, "limit", 20, 200);
        // The filters are optional and combine, so a warehouse must pass each one that is given.
        // An unknown status or type is not refused; it simply matches nothing.
        const QString search = request.queryValue(QStringLiteral("search")).trimmed();
        const QString status = request.queryValue(QStringLiteral("status")).trimmed();
        const QString type = request.queryValue(QStringLiteral("type")).trimmed();
        std::vector<Json> chosen;
        for (auto warehouse : b->documents().findBy(kWarehouseDocs, QStringLiteral("store_id"), str(store))) {
            if (!status.isEmpty() && textOf(warehouse, "status") != status) continue;
            if (!type.isEmpty() && textOf(warehouse, "type") != type) continue;
            if (!search.isEmpty() && !textOf(warehouse, "name").contains(search, Qt::CaseInsensitive) &&
                !textOf(warehouse, "code").contains(search, Qt::CaseInsensitive))
                continue;
            chosen.push_back(std::move(warehouse));
        }
        // Worked out once for the whole store, outside the loop, so that the products are not read
        // again for each warehouse on the page.
        const auto figures = stockFiguresOf(*b, store);
        QHash<QString, int> nodeCounts;
        // Counts the nodes of all stores in one pass; only counts for the warehouses on this page
        // are looked up.
        for (const auto &node : b->documents().all(seed::kWarehouseNodes)) ++nodeCounts[textOf(node, "warehouse_id")];
        Json items = Json::array();
        // Page 3 with a limit of 20 covers indexes 40 to 59. A page past the end gives an empty
        // list, still with the total of all matches.
        const qsizetype first = qsizetype(page - 1) * limit;
        for (qsizetype i = first; i < qsizetype(chosen.size()) && i < first + limit; ++i)
            items.push_back(withFigures(chosen.at(i), figures, nodeCounts.value(textOf(chosen.at(i), "_id"))));
        return pageEnvelope(std::move(items), page, limit, int(chosen.size()));
    });

    router.add(QStringLiteral("GET"), QStringLiteral("warehouses/:id"), Access::of(Caller::session), [b](const Request &request) {
        requireWarehouseRead(*b, request);
        return envelope(answeredWarehouse(*b, ownWarehouse(*b, request.params.value(QStringLiteral("id")), warehouseStoreOf(request))));
    });

    router.add(QStringLiteral("POST"), QStringLiteral("warehouses"), writes, [b](const Request &request) {
        const QString store = warehouseStoreOf(request);
        const Json body = request.jsonBody();
        requireText(body, "name");
        requireText(body, "location_id");
        // warehouseFields accepts a missing type, since a change may omit it, so create has to
        // insist on it here.
        if (!given(body, "type")) throw warehouseRefused(QStringLiteral("type is required"));
        Json fields = warehouseFields(body);
        requireStoreAddress(*b, body, store);
        QString code = optionalText(body, "code").value_or(QString()).trimmed();
        if (code.isEmpty()) code = freeCode(*b, store);
        // Codes are unique per store without regard to case: "wh-001" is refused when WH-001
        // exists. Other stores may use the same code.
        for (const auto &w : b->documents().findBy(kWarehouseDocs, QStringLiteral("store_id"), str(store)))
            if (textOf(w, "code").compare(code, Qt::CaseInsensitive) == 0)
                throw HttpError(409, QStringLiteral("A warehouse with code %1 exists").arg(code), QStringLiteral("duplicate_code"));
        // Set after the body's keys were picked, so the store is the session's.
        fields["store_id"] = str(store);
        fields["code"] = str(code);
        if (!given(fields, "status")) fields["status"] = "active";
        if (!given(fields, "is_default")) fields["is_default"] = false;
        const Json created = b->documents().create(kWarehouseDocs, std::move(fields));
        // Runs after the create because the new id is needed to spare this record when the other
        // defaults are unset.
        if (boolOf(created, "is_default")) keepOneDefault(*b, store, textOf(created, "_id"));
        return envelope(answeredWarehouse(*b, created), QStringLiteral("Warehouse created"), 201);
    });

    router.add(QStringLiteral("PATCH"), QStringLiteral("warehouses/:id"), writes, [b](const Request &request) {
        const QString store = warehouseStoreOf(request);
        const Json current = ownWarehouse(*b, request.params.value(QStringLiteral("id")), store);
        const Json body = request.jsonBody();
        // Refused outright instead of ignored, so a caller does not take the code for changed;
        // even sending the current code fails.
        if (body.contains("code")) throw warehouseRefused(QStringLiteral("code cannot be changed"));
        if (body.contains("name")) requireText(body, "name");
        const Json fields = warehouseFields(body);
        requireStoreAddress(*b, body, store);
        const auto changed = b->documents().update(kWarehouseDocs, textOf(current, "_id"), fields);
        // Looks at the stored result and not the body, since the body may leave is_default out.
        if (boolOf(*changed, "is_default")) keepOneDefault(*b, store, textOf(*changed, "_id"));
        return envelope(answeredWarehouse(*b, *changed), QStringLiteral("Warehouse updated"));
    });

    router.add(QStringLiteral("DELETE"), QStringLiteral("warehouses/:id"), writes, [b](const Request &request) {
        const QString store = warehouseStoreOf(request);
        const Json current = ownWarehouse(*b, request.params.value(QStringLiteral("id")), store);
        const QString id = textOf(current, "_id");
        // Must come before the removals, so that a refusal leaves the warehouse and its tree
        // whole.
        if (holdsStock(*b, store, id))
            throw HttpError(409, QStringLiteral("The warehouse still holds stock"), QStringLiteral("warehouse_in_use"));
        // The nodes go before their warehouse: ownNode finds a node's store through the warehouse,
        // so nodes left behind could no longer be reached by these routes.
        for (const auto &node : nodesOf(*b, id)) b->documents().remove(seed::kWarehouseNodes, textOf(node, "_id"));
        b->documents().remove(kWarehouseDocs, id);
        return envelope(nullptr, QStringLiteral("Warehouse deleted"));
    });

    router.add(QStringLiteral("GET"), QStringLiteral("warehouses/:id/locations"), Access::of(Caller::session),
               [b](const Request &request) {
                   requireWarehouseRead(*b, request);
                   const Json warehouse = ownWarehouse(*b, request.params.value(QStringLiteral("id")), warehouseStoreOf(request));
                   Json nodes = Json::array();
                   // The list is flat; the tree is expressed by each node's parent_id.
                   for (auto &node : nodesOf(*b, textOf(warehouse, "_id"))) nodes.push_back(std::move(node));
                   return envelope(nodes);
               });

    router.add(QStringLiteral("POST"), QStringLiteral("warehouses/:id/locations"), writes, [b](const Request &request) {
        const Json warehouse = ownWarehouse(*b, request.params.value(QStringLiteral("id")), warehouseStoreOf(request));
        const QString warehouseId = textOf(warehouse, "_id");
        const Json body = request.jsonBody();
        requireText(body, "name");
        requireText(body, "code");
        Json fields = nodeFields(body);
        requireParent(*b, fields, warehouseId);
        // Starts from the warehouse in the path and merges the checked fields over it; those never
        // contain warehouse_id, so the merge cannot replace it.
        Json node{{"warehouse_id", str(warehouseId)}};
        node.update(fields);
        // Written as an explicit null, so a top-level node has the key as well.
        if (!given(node, "parent_id")) node["parent_id"] = nullptr;
        if (!given(node, "status")) node["status"] = "active";
        return envelope(b->documents().create(seed::kWarehouseNodes, std::move(node)), QStringLiteral("Location created"), 201);
    });

    router.add(QStringLiteral("PATCH"), QStringLiteral("warehouses/locations/:nodeId"), writes, [b](const Request &request) {
        const auto [node, warehouse] = ownNode(*b, request);
        const Json body = request.jsonBody();
        for (const char *key : {"name", "code"})
            if (body.contains(key)) requireText(body, key);
        const Json fields = nodeFields(body);
        // Passing the node's own id turns on the check against moving it below itself.
        requireParent(*b, fields, textOf(warehouse, "_id"), textOf(node, "_id"));
        return envelope(*b->documents().update(seed::kWarehouseNodes, textOf(node, "_id"), fields),
                        QStringLiteral("Location updated"));
    });

    router.add(QStringLiteral("DELETE"), QStringLiteral("warehouses/locations/:nodeId"), writes, [b](const Request &request) {
        const auto [node, warehouse] = ownNode(*b, request);
        // The whole set of ids is collected before the first removal, so deleting a parent cannot
        // hide its children from the search. A node without children gives just itself.
        for (const auto &id : subtreeOf(nodesOf(*b, textOf(warehouse, "_id")), textOf(node, "_id")))
            b->documents().remove(seed::kWarehouseNodes, id);
        return envelope(nullptr, QStringLiteral("Location deleted"));
    });
}

} // namespace standin
