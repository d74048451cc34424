/*
 * Answers the stock routes (list, history, stock-in, stock-out, adjustment, transfer) and moves
 * stock for counter sales and refunds. Stock has no documents of its own: it lives as rows in the
 * "inventories" array of each product, a row being picked out by its warehouse and variant. A
 * change loads the product, checks the quantity where stock is drawn, moves the row in memory,
 * writes the array back and then records a movement in the history. That order matters, because
 * the checks read the rows as stored and the movement is built from the row after the move.
 * Request handlers take the store from the session and hold products and warehouses against it.
 */
#include "routes/inventory_routes.h"

#include "backend.h"
#include "routes/pos_routes.h"
#include "routes/router.h"
#include "routes/warehouse_routes.h"
#include "store/ids.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace standin {

namespace {

const QString kStockProducts = QStringLiteral("pos_products");
const QString kStockWarehouses = QStringLiteral("warehouses");
const QString kStockMovements = QStringLiteral("inventory_transactions");

// A value that cannot be used answers 422; an id that finds nothing in the caller's store answers
// 404.
HttpError stockInvalid(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }
HttpError stockNotFound(const QString &message) { return HttpError(404, message, QStringLiteral("not_found")); }

// The store comes from the session and not from the query or body, so a request cannot name
// another one. A session without a store is stopped here, before an empty id could be used in a
// lookup.
QString stockStoreOf(const Request &request) {
    if (request.session.storeId.isEmpty())
        throw HttpError(403, QStringLiteral("Select a store first"), QStringLiteral("forbidden"));
    return request.session.storeId;
}

// The fallback is used only when the parameter is absent: "limit=" or "limit=0" is refused with
// 422. A number above the maximum is lowered without an error, so with a maximum of 100
// "limit=500" reads as 100.
int pagingNumber(const Request &request, const char *name, int fallback, int most) {
    const QString key = QLatin1String(name);
    if (!request.query.hasQueryItem(key)) return fallback;
    bool ok = false;
    const int value = request.queryValue(key).trimmed().toInt(&ok);
    if (!ok || value < 1) throw stockInvalid(QStringLiteral("%1 must be a positive whole number").arg(key));
    return std::min(value, most);
}

// Page 3 with a limit of 20 starts at index 40 and ends before 60. A page past the end gives no
// items but still the full total, so a client can find its way back.
Reply pageOf(const std::vector<Json> &all, const Request &request) {
    const int page = pagingNumber(request, "page", 1, 1 << 20);
    const int limit = pagingNumber(request, "limit", 20, 100);
    Json items = Json::array();
    const qsizetype first = static_cast<qsizetype>(page - 1) * limit;
    for (qsizetype i = first; i < static_cast<qsizetype>(all.size()) && i < first + limit; ++i) items.push_back(all.at(i));
    return pageEnvelope(std::move(items), page, limit, static_cast<int>(all.size()));
}

// Lets callers treat an absent member, a null one and a body that is no object alike. The result
// refers into the given object or to a shared null, so the object must outlive it.
const Json &memberOf(const Json &object, const char *key) {
    static const Json null;
    if (!object.is_object()) return null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

// A warehouse of another store gives the same empty result as an unknown id, so the answer does
// not reveal that it exists.
std::optional<Json> warehouseOfStore(Backend &backend, const QString &id, const QString &store) {
    auto warehouse = backend.documents().get(kStockWarehouses, id);
    if (!warehouse || textOf(*warehouse, "store_id") != store) return std::nullopt;
    return warehouse;
}

Json requireWarehouse(Backend &backend, const Json &body, const char *field, const QString &store) {
    const QString id = requireText(body, field);
    auto warehouse = warehouseOfStore(backend, id, store);
    if (!warehouse) throw stockNotFound(QStringLiteral("No warehouse with id %1").arg(id));
    return *warehouse;
}

// Gives the caller its own copy of the product. Moves change that copy alone, and the stored stock
// stays as it was until storeRows is called.
Json requireProduct(Backend &backend, const QString &id, const QString &store) {
    auto product = backend.documents().get(kStockProducts, id);
    if (!product || textOf(*product, "store_id") != store) throw stockNotFound(QStringLiteral("No product with id %1").arg(id));
    return *product;
}

// The number must be a JSON integer: 5 passes, while 5.5 and "5" are refused. Zero is refused in
// both modes, since it would record a movement that moves nothing. The type is tested first
// because the later conditions read the value as an integer.
qint64 requireWholeQuantity(const Json &body, const char *field, bool allowNegative) {
    const Json &value = memberOf(body, field);
    if (!value.is_number_integer() || (!allowNegative && value.get<qint64>() <= 0) || value.get<qint64>() == 0)
        throw stockInvalid(allowNegative ? QStringLiteral("%1 must be a whole number other than 0").arg(QLatin1String(field))
                                         : QStringLiteral("%1 must be a whole number above 0").arg(QLatin1String(field)));
    return value.get<qint64>();
}

// Ids are compared as JSON values, type included, so the text "7" does not match the number 7.
std::optional<Json> stockVariantOf(const Json &product, const Json &variantId) {
    for (const auto &variant : product.value("variants", Json::array()))
        if (variant.is_object() && variant.value("_id", Json()) == variantId) return variant;
    return std::nullopt;
}

// A variant as the counter names it: its attribute values ("M, Red"), else its SKU.
QString variantLabel(const Json &variant) {
    // An "attributes" object is preferred even when it is empty; "options" is read only when there
    // is no such object.
    const Json &attributes = memberOf(variant, "attributes").is_object() ? memberOf(variant, "attributes")
                                                                         : memberOf(variant, "options");
    QStringList values;
    if (attributes.is_object())
        for (const auto &[name, value] : attributes.items()) {
            // Values that are not text are written as JSON, and null or blank ones are left out:
            // {"pack": 6, "size": "M", "note": null} gives "6, M".
            const QString text = value.is_string() ? qstr(value.get<std::string>()).trimmed()
                                 : value.is_null() ? QString()
                                                   : qstr(value.dump());
            if (!text.isEmpty()) values << text;
        }
    return values.isEmpty() ? textOf(variant, "sku") : values.join(QStringLiteral(", "));
}

// The variant a body names by id, or by SKU alone; null for the product itself.
Json requireVariantId(const Json &product, const Json &body, const char *idField) {
    const Json &id = memberOf(body, idField);
    // A given id decides alone: a variant_sku sent beside it is not looked at, and an unknown id
    // is refused instead of falling back to the SKU.
    if (!id.is_null()) {
        if (!stockVariantOf(product, id)) throw stockInvalid(QStringLiteral("Unknown variant of product %1").arg(textOf(product, "_id")));
        return id;
    }
    const QString sku = textOf(body, "variant_sku");
    // Null is a real key here: it selects the row that holds the product's stock outside any
    // variant.
    if (sku.isEmpty()) return nullptr;
    for (const auto &variant : product.value("variants", Json::array()))
        if (textOf(variant, "sku") == sku) return variant.value("_id", Json());
    throw stockInvalid(QStringLiteral("Unknown variant SKU %1").arg(sku));
}

// Both parts of the key must match, and a row that lacks one counts as having null there. The
// pointer leads into the product's own array, so it must not be kept across a step that may add or
// remove rows.
Json *rowOf(Json &product, const Json &warehouseId, const Json &variantId) {
    auto &rows = product["inventories"];
    if (!rows.is_array()) return nullptr;
    for (auto &row : rows)
        if (row.value("warehouse_id", Json()) == warehouseId && row.value("variant_id", Json()) == variantId) return &row;
    return nullptr;
}

// A warehouse that has no row for the variant holds 0, so a first stock-out there is refused like
// any other shortage.
qint64 onHand(Json &product, const Json &warehouseId, const Json &variantId) {
    const Json *row = rowOf(product, warehouseId, variantId);
    return row ? row->value("quantity", qint64{0}) : 0;
}

// Moves the stock of one row and gives the row as it is now, with its own id.
Json moveRow(Json &product, const Json &warehouse, const Json &variantId, qint64 delta) {
    const Json warehouseId = warehouse.at("_id");
    // The row is looked up after this call, not before, as the array may change in it. The lookup
    // relies on a row for this warehouse and variant being there afterwards.
    moveStock(product, variantId, delta, warehouseId);
    Json &row = *rowOf(product, warehouseId, variantId);
    // An id is given once and then kept, because adjustments find their row by it.
    if (!row.contains("_id")) row["_id"] = str(newObjectId());
    // The name is copied into the row so that the list can still show it when the warehouse itself
    // is no longer found.
    row["warehouse"] = {{"_id", warehouseId}, {"name", warehouse.value("name", Json())}};
    row["updated_at"] = str(nowIso());
    // This is a copy: a caller that changes it further has to put it back into the product before
    // storing.
    return row;
}

// Hands over the whole array and no other product field. The product must therefore carry all its
// rows, not just the moved one, and a step that moves twice within one product needs this call
// only once.
void storeRows(Backend &backend, const Json &product) {
    backend.documents().update(kStockProducts, textOf(product, "_id"), {{"inventories", product.at("inventories")}});
}

// A stock row as the list answers it: flat fields plus the embedded product, warehouse and variant.
Json recordOf(Backend &backend, const Json &product, const Json &row, bool embed) {
    // When the row names a variant the product no longer has, its id is still answered but the SKU
    // and the embedded variant are null.
    const Json &variantId = row.value("variant_id", Json());
    const auto variant = variantId.is_null() ? std::nullopt : stockVariantOf(product, variantId);
    Json record{{"_id", row.value("_id", Json(""))},
                {"store_id", product.value("store_id", Json(""))},
                {"product_id", product.at("_id")},
                {"warehouse_id", row.value("warehouse_id", Json(""))},
                {"quantity", row.value("quantity", qint64{0})},
                {"reorder_level", row.value("reorder_level", Json(nullptr))},
                {"quantity_reserved", row.value("quantity_reserved", Json(nullptr))},
                {"quantity_incoming", row.value("quantity_incoming", Json(nullptr))},
                {"last_count_date", row.value("last_count_date", Json(nullptr))},
                {"variant_id", variantId},
                {"variant_sku", variant ? variant->value("sku", Json(nullptr)) : Json(nullptr)},
                {"batch_number", row.value("batch_number", Json(nullptr))},
                {"serial_number", row.value("serial_number", Json(nullptr))},
                {"expiry_date", row.value("expiry_date", Json(nullptr))},
                {"bin_location", row.value("bin_location", Json(nullptr))},
                {"created_at", row.value("created_at", Json(nullptr))},
                {"updated_at", row.value("updated_at", Json(nullptr))}};
    // The default given to value() covers only a missing key. A row that stores null for its
    // warehouse would pass the null on, so it is turned into empty text here.
    if (record.at("warehouse_id").is_null()) record["warehouse_id"] = "";
    // The replies to stock changes stop at the flat fields; the list goes on and embeds the
    // related documents.
    if (!embed) return record;
    record["product"] = {{"_id", product.at("_id")},
                         {"name", product.value("name", Json(nullptr))},
                         {"sku", product.value("sku", Json(nullptr))},
                         {"thumbnail_url", product.value("thumbnail_url", Json(nullptr))},
                         {"hs_code", product.value("hs_code", Json(nullptr))},
                         {"status", product.value("status", Json("active"))}};
    // The warehouse as stored now comes first, so a renamed one shows its new name. The copy kept
    // in the row is used only when no such warehouse is found in the store.
    const auto warehouse = warehouseOfStore(backend, textOf(row, "warehouse_id"), textOf(product, "store_id"));
    record["warehouse"] = warehouse ? Json{{"_id", warehouse->at("_id")},
                                           {"name", warehouse->value("name", Json(nullptr))},
                                           {"code", warehouse->value("code", Json(nullptr))}}
                                    : row.value("warehouse", Json(nullptr));
    record["product_variant"] = variant ? Json{{"_id", variant->at("_id")},
                                               {"sku", variant->value("sku", Json(nullptr))},
                                               {"options", variant->value("options", variant->value("attributes", Json::object()))},
                                               {"hs_code", variant->value("hs_code", Json(nullptr))}}
                                        : Json(nullptr);
    return record;
}

// Builds the history document without storing it. The row supplies the warehouse and variant. The
// sign of the quantity depends on the type: callers pass IN and OUT as positive amounts and let
// the type tell the direction, while ADJUST and TRANSFER carry a signed change.
Json movement(const QString &store, const Json &product, const Json &row, const char *type, qint64 quantity,
              const QString &performer, const Json &extra) {
    const Json &variantId = row.value("variant_id", Json());
    const auto variant = variantId.is_null() ? std::nullopt : stockVariantOf(product, variantId);
    Json fields{{"store_id", str(store)},
                {"product_id", product.at("_id")},
                {"warehouse_id", row.at("warehouse_id")},
                {"variant_id", variantId},
                {"variant_sku", variant ? variant->value("sku", Json(nullptr)) : Json(nullptr)},
                {"transaction_type", type},
                {"quantity", quantity},
                {"reference_id", nullptr},
                {"remarks", nullptr},
                {"batch_number", nullptr},
                {"serial_number", nullptr},
                {"expiry_date", nullptr},
                {"unit_cost", nullptr},
                {"performed_by", str(performer)}};
    // Values in extra replace the nulls set above, so a movement has the same fields whether or
    // not a caller fills them.
    for (const auto &[key, value] : extra.items()) fields[key] = value;
    return fields;
}

Json recordMovement(Backend &backend, Json fields) { return backend.documents().create(kStockMovements, std::move(fields)); }

// A movement as the history answers it: its product, warehouse, variant and performer populated.
Json populated(Backend &backend, const Json &movement) {
    // Works on a copy in which ids are swapped for small objects. An id whose document is gone
    // stays as the plain id, so a client has to accept both forms and old history remains
    // readable.
    Json out = movement;
    out.erase("store_id");
    if (const auto product = backend.documents().get(kStockProducts, textOf(movement, "product_id")))
        out["product_id"] = {{"_id", product->at("_id")},
                             {"name", product->value("name", Json(nullptr))},
                             {"sku", product->value("sku", Json(nullptr))},
                             {"thumbnail_url", product->value("thumbnail_url", Json(nullptr))}};
    if (const auto warehouse = backend.documents().get(kStockWarehouses, textOf(movement, "warehouse_id")))
        out["warehouse_id"] = {{"_id", warehouse->at("_id")},
                               {"name", warehouse->value("name", Json(nullptr))},
                               {"code", warehouse->value("code", Json(nullptr))}};
    // The SKU is the one recorded with the movement, so history keeps it even if the product's
    // variant was changed or removed since.
    if (!memberOf(movement, "variant_id").is_null())
        out["variant_id"] = {{"_id", movement.at("variant_id")}, {"sku", movement.value("variant_sku", Json(nullptr))}};
    if (const auto user = backend.documents().get(QStringLiteral("users"), textOf(movement, "performed_by"))) {
        // Trimming removes the blank left when one of the two names is missing; with both missing,
        // the user name is shown.
        const QString name = (textOf(*user, "first_name") + QLatin1Char(' ') + textOf(*user, "last_name")).trimmed();
        out["performed_by"] = {{"_id", user->at("_id")}, {"name", str(name.isEmpty() ? textOf(*user, "user_name") : name)}};
    }
    return out;
}

// Brings a movement's stored time to UTC, the form periodBound gives its bounds in, so that the
// two can be compared.
QDateTime utcOfText(const QString &text) { return QDateTime::fromString(text, Qt::ISODateWithMs).toUTC(); }

// A bound of the history's period: ISO-8601 text (a text without a zone is UTC); 422 when it does
// not read as one, so a mistyped bound never quietly shows everything.
std::optional<QDateTime> periodBound(const Request &request, const char *name) {
    const QString text = request.queryValue(QLatin1String(name)).trimmed();
    // No text means no limit on that side of the period.
    if (text.isEmpty()) return std::nullopt;
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid()) at = QDateTime::fromString(text, Qt::ISODate);
    if (!at.isValid())
        throw stockInvalid(QStringLiteral("%1 must be a date and time like 2026-12-01T00:00:00Z").arg(QLatin1String(name)));
    // Text without a zone is read as local time. Setting the zone keeps the clock figures and only
    // relabels them: 00:00 stays 00:00 UTC, where converting on a server two hours ahead would
    // give 22:00 of the day before. A bound with its own offset is left for the conversion below.
    if (at.timeSpec() == Qt::LocalTime) at.setTimeSpec(Qt::UTC);
    return at.toUTC();
}

// No cost and a cost of 0 are different answers: the first is stored as null, the second as 0.
// Callers must test whether the result holds a value, not the number itself.
std::optional<double> optionalCost(const Json &body) {
    const Json &cost = memberOf(body, "unit_cost");
    if (cost.is_null()) return std::nullopt;
    if (!cost.is_number() || !std::isfinite(cost.get<double>()) || cost.get<double>() < 0)
        throw stockInvalid(QStringLiteral("unit_cost must be a number of at least 0"));
    return cost.get<double>();
}

} // namespace

void addInventoryRoutes(Router &router, Backend &backend) {
    // The handlers run long after this function has returned, so they capture this pointer by
    // value. The backend has to outlive the router.
    auto *b = &backend;
    const Permission view{QStringLiteral("inventory"), QStringLiteral("view")};
    // Pairs the right to view the inventory with the one for the action itself.
    const auto writing = [view](const char *action) {
        return Access{Caller::session, view, {QStringLiteral("inventory"), QLatin1String(action)}, {}, {}};
    };

    router.add(QStringLiteral("GET"), QStringLiteral("inventory"), Access{Caller::session, view, {}, {}, {}},
               [b](const Request &request) {
                   const QString store = stockStoreOf(request);
                   QStringList productIds;
                   // The parameter may be repeated and each value may be a comma list:
                   // "product_ids=a,b&product_ids=c" selects a, b and c, and empty parts are
                   // dropped.
                   for (const auto &value : request.query.allQueryItemValues(QStringLiteral("product_ids")))
                       productIds << value.split(QLatin1Char(','), Qt::SkipEmptyParts);
                   const QString warehouse = request.queryValue(QStringLiteral("warehouse_id")).trimmed();
                   const int page = pagingNumber(request, "page", 1, 1 << 20);
                   const int limit = pagingNumber(request, "limit", 20, 100);
                   // The database walks the stock rows; only the page's rows become records.
                   const auto found = b->documents().stockRowPage(
                       kStockProducts, store, productIds, warehouse.isEmpty() ? std::nullopt : std::optional(warehouse),
                       page, limit);
                   Json items = Json::array();
                   for (const auto &[product, row] : found.rows) items.push_back(recordOf(*b, product, row, true));
                   return pageEnvelope(std::move(items), page, limit, found.total);
               });

    router.add(QStringLiteral("GET"), QStringLiteral("inventory/transactions"), Access{Caller::session, view, {}, {}, {}},
               [b](const Request &request) {
                   const QString store = stockStoreOf(request);
                   const QString warehouse = request.queryValue(QStringLiteral("warehouse_id")).trimmed();
                   const QString type = request.queryValue(QStringLiteral("transaction_type")).trimmed();
                   // Both bounds are read before the history is fetched, so a malformed one is
                   // refused without that work.
                   const auto from = periodBound(request, "from_date");
                   const auto to = periodBound(request, "to_date");
                   std::vector<Json> all = b->documents().findBy(kStockMovements, QStringLiteral("store_id"), str(store));
                   std::vector<Json> chosen;
                   for (const auto &m : all) {
                       if (!warehouse.isEmpty() && textOf(m, "warehouse_id") != warehouse) continue;
                       if (!type.isEmpty() && textOf(m, "transaction_type") != type) continue;
                       const QDateTime at = utcOfText(textOf(m, "created_at"));
                       // Both bounds are inclusive: a movement at exactly from_date or to_date is
                       // kept.
                       if (from && at < *from) continue;
                       if (to && at > *to) continue;
                       chosen.push_back(populated(*b, m));
                   }
                   // This only turns the list around, so the result depends on findBy giving the
                   // movements oldest first.
                   std::reverse(chosen.begin(), chosen.end());  // newest first
                   return pageOf(chosen, request);
               });

    router.add(QStringLiteral("POST"), QStringLiteral("inventory/stock-in"), writing("stock-in"), [b](const Request &request) {
        const QString store = stockStoreOf(request);
        const Json body = request.jsonBody();
        Json product = requireProduct(*b, requireText(body, "product_id"), store);
        const Json warehouse = requireWarehouse(*b, body, "warehouse_id", store);
        const qint64 quantity = requireWholeQuantity(body, "quantity", false);
        const Json variantId = requireVariantId(product, body, "variant_id");
        const auto cost = optionalCost(body);
        const auto batch = optionalText(body, "batch_number");
        const auto expiry = optionalText(body, "expiry_date");
        // Checked before the stock moves, so a bad date leaves the row as it was.
        if (expiry && !QDate::fromString(*expiry, Qt::ISODate).isValid())
            throw stockInvalid(QStringLiteral("expiry_date must be a date like 2027-03-09"));
        Json row = moveRow(product, warehouse, variantId, quantity);
        // The batch and expiry go into the copy from moveRow, which is then written over the row
        // in the product; without that the array stored below would lack them. A delivery that
        // names neither leaves the row's earlier values in place.
        if (batch) row["batch_number"] = str(*batch);
        // The date is widened to midnight UTC: "2027-03-09" is stored as
        // "2027-03-09T00:00:00.000Z".
        if (expiry) row["expiry_date"] = str(*expiry + QStringLiteral("T00:00:00.000Z"));
        *rowOf(product, warehouse.at("_id"), variantId) = row;
        // The stock is stored before the movement, so if this write throws, the history does not
        // show a delivery that never reached the row.
        storeRows(*b, product);
        const Json moved = recordMovement(
            *b, movement(store, product, row, "IN", quantity, request.session.userId,
                         {{"remarks", textOrNull(optionalText(body, "remarks").value_or(QString()))},
                          {"batch_number", batch ? Json(str(*batch)) : Json(nullptr)},
                          {"expiry_date", row.value("expiry_date", Json(nullptr))},
                          {"unit_cost", cost ? Json(*cost) : Json(nullptr)}}));
        return envelope({{"inventory", recordOf(*b, product, row, false)}, {"transaction", moved}},
                        QStringLiteral("Stock received"), 201);
    });

    router.add(QStringLiteral("POST"), QStringLiteral("inventory/stock-out"), writing("stock-out"), [b](const Request &request) {
        const QString store = stockStoreOf(request);
        const Json body = request.jsonBody();
        Json product = requireProduct(*b, requireText(body, "product_id"), store);
        const Json warehouse = requireWarehouse(*b, body, "warehouse_id", store);
        const qint64 quantity = requireWholeQuantity(body, "quantity", false);
        const QString reason = requireText(body, "reason");
        static const QStringList reasons{QStringLiteral("sale"), QStringLiteral("damaged"), QStringLiteral("expired"),
                                         QStringLiteral("count_adjustment"), QStringLiteral("other")};
        if (!reasons.contains(reason)) throw stockInvalid(QStringLiteral("reason must be one of %1").arg(reasons.join(", ")));
        const Json variantId = requireVariantId(product, body, "variant_id");
        const qint64 available = onHand(product, warehouse.at("_id"), variantId);
        // Taking exactly what is on hand is allowed and leaves 0: with 3 on hand, 3 passes and 4
        // is refused before anything is changed.
        if (quantity > available)
            throw HttpError(422, QStringLiteral("Not enough stock: %1 on hand").arg(available),
                            QStringLiteral("insufficient_stock"));
        const Json row = moveRow(product, warehouse, variantId, -quantity);
        storeRows(*b, product);
        QString remarks = optionalText(body, "remarks").value_or(QString());
        // The row was moved by the negative amount, but the history keeps the positive one under
        // OUT. The reason is stored as the movement's reference_id.
        recordMovement(*b, movement(store, product, row, "OUT", quantity, request.session.userId,
                                    {{"reference_id", str(reason)}, {"remarks", textOrNull(remarks)}}));
        return envelope(recordOf(*b, product, row, false), QStringLiteral("Stock issued"), 201);
    });

    router.add(QStringLiteral("POST"), QStringLiteral("inventory/adjustments"), writing("manage"), [b](const Request &request) {
        const QString store = stockStoreOf(request);
        const Json body = request.jsonBody();
        const QString itemId = requireText(body, "inventory_item_id");
        static const QStringList types{QStringLiteral("count"),    QStringLiteral("damage"), QStringLiteral("expired"),
                                       QStringLiteral("transfer"), QStringLiteral("sample"), QStringLiteral("found")};
        const QString type = requireText(body, "type");
        if (!types.contains(type)) throw stockInvalid(QStringLiteral("type must be one of %1").arg(types.join(", ")));
        const qint64 change = requireWholeQuantity(body, "quantity_change", true);
        const QString reason = requireText(body, "reason");
        // A row id does not tell its product, so the store's products are searched until one holds
        // it. A row of another store is not among them and ends in the 404 below.
        for (auto product : b->documents().findBy(kStockProducts, QStringLiteral("store_id"), str(store))) {
            // value() gives a copy of the array, which the loop walks. The candidate therefore
            // stays valid while moveRow changes the product's own rows.
            for (const auto &candidate : product.value("inventories", Json::array())) {
                if (textOf(candidate, "_id") != itemId) continue;
                const Json warehouseId = candidate.value("warehouse_id", Json());
                const Json variantId = candidate.value("variant_id", Json());
                const qint64 before = candidate.value("quantity", qint64{0});
                // With 3 on hand, a change of -3 leaves 0 and passes, while -4 would leave -1 and
                // is refused.
                if (before + change < 0)
                    throw HttpError(422, QStringLiteral("Not enough stock: %1 on hand").arg(before),
                                    QStringLiteral("insufficient_stock"));
                // A row can name a warehouse this store does not have. Its stock may still be
                // written down, but not increased.
                auto warehouse = warehouseOfStore(*b, textOf(candidate, "warehouse_id"), store);
                // Stock is added only in a warehouse of the store.
                if (!warehouse && change > 0)
                    throw stockInvalid(QStringLiteral("Stock record %1 is kept in no warehouse of this store: stock "
                                                      "cannot be added to it")
                                           .arg(itemId));
                // With no warehouse found, an object holding just the row's warehouse id takes its
                // place, which is enough for moveRow to reach the same row.
                const Json row = moveRow(product, warehouse ? *warehouse : Json{{"_id", warehouseId}}, variantId, change);
                storeRows(*b, product);
                // The change is recorded with its sign, and the type is folded into the remarks:
                // type "damage" with the reason "wet box" becomes "damage: wet box".
                const Json moved = recordMovement(
                    *b, movement(store, product, row, "ADJUST", change, request.session.userId,
                                 {{"reference_id", memberOf(body, "reference_number")},
                                  {"remarks", str(type + QStringLiteral(": ") + reason)}}));
                return envelope({{"inventory", recordOf(*b, product, row, false)}, {"transaction", moved}},
                                QStringLiteral("Adjustment recorded"), 201);
            }
        }
        throw stockNotFound(QStringLiteral("No stock record with id %1").arg(itemId));
    });

    // Unlike the routes built with writing, this one leaves the place of the view right empty and
    // names only the transfer right.
    const Access transfer{Caller::session, {}, {QStringLiteral("inventory"), QStringLiteral("transfer")}, {}, {}};
    router.add(QStringLiteral("POST"), QStringLiteral("warehouses/transfer-stock"), transfer, [b](const Request &request) {
        const QString store = stockStoreOf(request);
        const Json body = request.jsonBody();
        const Json source = requireWarehouse(*b, body, "source_warehouse_id", store);
        const Json destination = requireWarehouse(*b, body, "destination_warehouse_id", store);
        if (source.at("_id") == destination.at("_id"))
            throw stockInvalid(QStringLiteral("The destination must differ from the source"));
        const QString location = requireText(body, "location_id").trimmed();
        // Stock rows are kept by warehouse, not by location. The location must belong to the
        // source and is returned in the reply, but it does not narrow the row that is drawn on.
        if (!warehouseNode(*b, textOf(source, "_id"), location))
            throw stockInvalid(QStringLiteral("location_id is not a location of the source warehouse"));
        const Json &lines = memberOf(body, "items");
        if (!lines.is_array() || lines.empty()) throw stockInvalid(QStringLiteral("items must hold at least one line"));
        // Checked in full first, so a refused line leaves every other one unmoved.
        struct Line {
            Json product;
            Json variantId;
            qint64 quantity;
        };
        std::vector<Line> checked;
        for (const auto &line : lines) {
            if (!line.is_object()) throw stockInvalid(QStringLiteral("items must be objects"));
            Json product = requireProduct(*b, requireText(line, "product_id"), store);
            const qint64 quantity = requireWholeQuantity(line, "quantity", false);
            const Json variantId = requireVariantId(product, line, "product_variant_id");
            // Lines of the same stock row draw on it together.
            qint64 wanted = quantity;
            // Nothing has moved yet, so each line sees the full stock and the earlier lines must
            // be added by hand. With 10 on hand, lines of 6 and 5 would each fit alone, but the
            // second counts as 11 and is refused.
            for (const auto &earlier : checked)
                if (earlier.product.at("_id") == product.at("_id") && earlier.variantId == variantId) wanted += earlier.quantity;
            const qint64 available = onHand(product, source.at("_id"), variantId);
            if (wanted > available)
                throw HttpError(422, QStringLiteral("Not enough stock of %1: %2 on hand").arg(textOf(product, "name")).arg(available),
                                QStringLiteral("insufficient_stock"));
            // The line keeps its own quantity, not the running sum, or later lines would count the
            // earlier ones twice.
            checked.push_back({std::move(product), variantId, quantity});
        }
        // One reference is shared by the movements of all lines, which ties them together in the
        // history; the reply gives it as transfer_id.
        const QString reference = newObjectId();
        const Json remarks = memberOf(body, "remarks");
        for (auto &line : checked) {
            Json product = requireProduct(*b, textOf(line.product, "_id"), store);  // an earlier line may have moved it
            const Json out = moveRow(product, source, line.variantId, -line.quantity);
            const Json in = moveRow(product, destination, line.variantId, line.quantity);
            // Both rows belong to the same product, so a single write stores the amount leaving
            // and the amount arriving together.
            storeRows(*b, product);
            const Json extra{{"reference_id", str(reference)}, {"remarks", remarks}};
            // Each line leaves two movements, one per warehouse, whose quantities cancel out:
            // moving 4 records -4 at the source and 4 at the destination.
            recordMovement(*b, movement(store, product, out, "TRANSFER", -line.quantity, request.session.userId, extra));
            recordMovement(*b, movement(store, product, in, "TRANSFER", line.quantity, request.session.userId, extra));
        }
        return envelope({{"transfer_id", str(reference)}, {"location_id", str(location)}}, QStringLiteral("Stock transferred"),
                        201);
    });
}

// Applies one counter sale (negative delta) or refund (positive delta) to the stock and the
// history. A shortage throws before anything is stored.
void moveCounterStock(Backend &backend, const CounterStockMove &move) {
    auto product = backend.documents().get(kStockProducts, move.productId);
    // A product that is gone or a move of 0 is passed over without an error and without a
    // movement.
    if (!product || move.delta == 0) return;
    // An id that is not text, or that names no warehouse of the store, counts as no warehouse; the
    // row is then chosen by variant alone.
    const auto warehouse = move.warehouseId.is_string()
                               ? warehouseOfStore(backend, qstr(move.warehouseId.get<std::string>()), move.storeId)
                               : std::nullopt;
    if (move.delta < 0) {
        // The counter sells what is on hand and no more, as a stock-out does.
        qint64 available = 0;
        if (warehouse) {
            available = onHand(*product, warehouse->at("_id"), move.variantId);
        } else {
            // Without a warehouse, the first row of the variant decides, not the sum of its rows:
            // with rows of 2 and 5, a sale of 3 is refused.
            for (const auto &candidate : product->value("inventories", Json::array()))
                if (candidate.value("variant_id", Json()) == move.variantId) {
                    available = candidate.value("quantity", qint64{0});
                    break;
                }
        }
        // The delta is negative here, so its sign is turned for the comparison: -3 against 2 on
        // hand asks for 3 and is refused. Refunds skip this check, as they only add stock.
        if (-move.delta > available) {
            const auto variant = move.variantId.is_null() ? std::nullopt : stockVariantOf(*product, move.variantId);
            const QString label = variant ? variantLabel(*variant) : QString();
            // The variant is named in brackets, as in "Shirt (M, Red)", so the cashier can tell
            // which one ran out.
            const QString name = label.isEmpty() ? textOf(*product, "name")
                                                 : QStringLiteral("%1 (%2)").arg(textOf(*product, "name"), label);
            // A stored quantity below zero is shown as 0 left.
            throw HttpError(409, QStringLiteral("Not enough stock of %1: %2 left").arg(name).arg(std::max<qint64>(available, 0)),
                            QStringLiteral("insufficient_stock"));
        }
    }
    Json row;
    if (warehouse) {
        row = moveRow(*product, *warehouse, move.variantId, move.delta);
    } else {
        moveStock(*product, move.variantId, move.delta, Json());
        // Finds the variant's first row again, now with its new quantity, because the movement
        // takes its warehouse and variant from it.
        for (const auto &candidate : product->at("inventories"))
            if (candidate.value("variant_id", Json()) == move.variantId) {
                row = candidate;
                break;
            }
    }
    storeRows(backend, *product);
    const bool out = move.delta < 0;
    // The history gets a positive amount either way: a delta of -3 becomes OUT 3 and a delta of 3
    // becomes IN 3.
    recordMovement(backend, movement(move.storeId, *product, row, out ? "OUT" : "IN", out ? -move.delta : move.delta,
                                     move.userId,
                                     {{"reference_id", str(move.reference)},
                                      {"remarks", str(out ? QStringLiteral("Sold at the counter")
                                                          : QStringLiteral("Refunded at the counter"))}}));
}

} // namespace standin
