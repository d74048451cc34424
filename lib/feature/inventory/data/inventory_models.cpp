/*
 * Turns API records for stock items and stock movements into typed models, and back into JSON or a
 * debug text. A raw response enters through a fromApiJson, which copies it, flattens embedded or
 * populated references into plain ids and "x_" keys, and passes the copy to the model's fromJson.
 * The small readers at the top treat an absent key and an explicit null alike and throw
 * JsonReadError on a wrong type, so a bad record gives an exception instead of a half-filled
 * model. entityFromApiJson adds the customs code and product status, which the flat item model
 * does not read. toJson leaves the "x_" values out, so they do not survive a round trip.
 */
#include "feature/inventory/data/inventory_models.h"

#include "core/errors/app_exception.h"
#include "core/utils/date_helpers.h"

#include <nlohmann/json.hpp>

#include <QStringList>

#include <cmath>

namespace inventory {

namespace {

// Returns a reference into `object`, or to one shared null when the key is missing or `object` is
// not an object. Callers can therefore chain lookups without checks, but must keep `object` alive
// while they use the result.
const Json &memberOf(const Json &object, const char *key) {
    static const Json null;
    if (!object.is_object()) return null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

// Marked noreturn so the readers can call it as a guard and carry on below with the type already
// established.
[[noreturn]] void unreadable(const char *key, const char *what) {
    throw JsonReadError(QStringLiteral("\"%1\" must be %2").arg(QLatin1String(key), QLatin1String(what)));
}

// Accepts integers and floating-point numbers; a number written as text fails the read.
int wholeNumber(const Json &value, const char *key) {
    if (!value.is_number()) unreadable(key, "a number");
    if (value.is_number_integer()) return static_cast<int>(value.get<qint64>());
    const double raw = value.get<double>();
    if (!std::isfinite(raw)) unreadable(key, "a finite number");
    // Truncation drops the fraction towards zero: 2.9 becomes 2 and -2.9 becomes -2.
    return static_cast<int>(std::trunc(raw));
}

// A missing count and a null one both fail here; a count of 0 is a valid value and passes.
int requiredCount(const Json &object, const char *key) {
    const Json &value = memberOf(object, key);
    if (value.is_null()) unreadable(key, "present");
    return wholeNumber(value, key);
}

// Only absence or null gives nullopt. A value of the wrong type still throws, so bad data is not
// mistaken for "not set".
std::optional<int> optionalCount(const Json &object, const char *key) {
    const Json &value = memberOf(object, key);
    if (value.is_null()) return std::nullopt;
    return wholeNumber(value, key);
}

std::optional<QDateTime> optionalDate(const Json &object, const char *key) {
    const Json &value = memberOf(object, key);
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) unreadable(key, "a date text");
    // Text that does not parse is an error, not an absent date; nullopt is kept for a missing or
    // null key.
    auto parsed = parseApiDateTime(value);
    if (!parsed) unreadable(key, "an ISO-8601 date");
    return parsed;
}

// Both arms are wrapped in Json because the conditional operator needs one common type. An unset
// date becomes an explicit null, so its key stays in the document.
Json dateOrNull(const std::optional<QDateTime> &value) {
    return value ? Json(json::str(toApiUtcString(*value))) : Json(nullptr);
}

Json intOrNull(const std::optional<int> &value) { return value ? Json(*value) : Json(nullptr); }

// Any JSON value as text: texts as they are, everything else as written.
QString textOf(const Json &value) {
    if (const auto text = json::scalarText(value)) return *text;
    // Reached for values scalarText gives no text for; they are written as compact JSON, so a list
    // [1,2] becomes "[1,2]".
    return json::qstr(value.dump());
}

// The debug texts name every field; absent values read "null".
template <class T>
QString shown(const std::optional<T> &value);
// These overloads must stay above the optional template's body and Fields::add. Neither QString
// nor int brings this namespace into argument-dependent lookup, so an overload declared later
// would not be found from those templates.
QString shown(const QString &value) { return value; }
QString shown(int value) { return QString::number(value); }
QString shown(const QDateTime &value) { return toApiUtcString(value); }
// Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 shows as 0.3.
QString shown(double value) { return QString::number(value, 'g', 15); }
QString shown(const QList<QPair<QString, QString>> &options) {
    QStringList parts;
    for (const auto &[name, value] : options) parts << name + QStringLiteral(": ") + value;
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}
// Unwraps the value and hands it to the overload for its own type, so an optional date prints just
// as a plain one does.
template <class T>
QString shown(const std::optional<T> &value) {
    return value ? shown(*value) : QStringLiteral("null");
}

// Collects "name: value" parts in the order of the add calls and joins them in text(), giving for
// example "InventoryItemModel(id: a1, storeId: s1)". add returns the object itself so the calls
// can be chained on a temporary.
class Fields {
public:
    explicit Fields(const char *type) : type_(QLatin1String(type)) {}
    template <class T>
    Fields &add(const char *name, const T &value) {
        parts_ << QLatin1String(name) + QStringLiteral(": ") + shown(value);
        return *this;
    }
    QString text() const { return type_ + QLatin1Char('(') + parts_.join(QStringLiteral(", ")) + QLatin1Char(')'); }

private:
    QString type_;
    QStringList parts_;
};

// An embedded reference: an object or absent, anything else fails the read.
const Json *embedded(const Json &object, const char *key) {
    // The returned pointer goes into `object`, so it is valid only while that JSON lives
    // unchanged.
    const Json &value = memberOf(object, key);
    if (value.is_null()) return nullptr;
    if (!value.is_object()) unreadable(key, "an object");
    return &value;
}

// Accepts nullptr, so the result of embedded() can be passed straight in. A code that is not text
// counts as absent and does not fail the read.
std::optional<QString> trimmedCode(const Json *object) {
    if (!object) return std::nullopt;
    const Json &value = memberOf(*object, "hs_code");
    if (!value.is_string()) return std::nullopt;
    const QString code = json::qstr(value.get<std::string>()).trimmed();
    // A blank code becomes nullopt, which lets the caller fall back to another source: " 6109 "
    // gives "6109", while "   " gives nothing.
    return code.isEmpty() ? std::nullopt : std::optional<QString>(code);
}

// The id of a populated reference: its "_id", else (where allowed) its "id".
Json referenceId(const Json &reference, bool orId) {
    const Json &id = memberOf(reference, "_id");
    // With orId false a null "_id" is returned as it is, and "id" is not consulted.
    if (!id.is_null() || !orId) return id;
    return memberOf(reference, "id");
}

} // namespace

// --- stock records ---

InventoryItemModel InventoryItemModel::fromJson(const Json &json) {
    // Expects the flat shape, with names and options under "x_" keys; a response with embedded
    // objects has to go through fromApiJson first, or those values stay unset.
    InventoryItemModel m;
    m.id = json::requireString(json, "_id");
    m.storeId = json::requireString(json, "store_id");
    m.productId = json::requireString(json, "product_id");
    m.warehouseId = json::requireString(json, "warehouse_id");
    m.quantity = requiredCount(json, "quantity");
    // A missing or null level is stored as 0, so afterwards it cannot be told from a real 0, and
    // toJson writes 0.
    m.reorderLevel = optionalCount(json, "reorder_level").value_or(0);
    m.quantityReserved = optionalCount(json, "quantity_reserved");
    m.quantityIncoming = optionalCount(json, "quantity_incoming");
    m.lastCountDate = optionalDate(json, "last_count_date");
    m.variantId = json::optString(json, "variant_id");
    m.variantSku = json::optString(json, "variant_sku");
    m.batchNumber = json::optString(json, "batch_number");
    m.serialNumber = json::optString(json, "serial_number");
    m.expiryDate = optionalDate(json, "expiry_date");
    m.binLocation = json::optString(json, "bin_location");
    m.createdAt = optionalDate(json, "created_at");
    m.updatedAt = optionalDate(json, "updated_at");
    m.productName = json::optString(json, "x_product_name");
    m.productThumbnailUrl = json::optString(json, "x_product_thumbnail_url");
    m.warehouseName = json::optString(json, "x_warehouse_name");
    const Json &options = memberOf(json, "x_variant_options");
    // Absent options leave variantOptions unset, while an empty object sets it to an empty list.
    if (!options.is_null()) {
        if (!options.is_object()) unreadable("x_variant_options", "an object");
        QList<QPair<QString, QString>> read;
        for (const auto &[name, value] : options.items()) {
            // Strict on purpose of the flat shape: numbers and other values must already be text,
            // which fromApiJson sees to.
            if (!value.is_string()) unreadable("x_variant_options", "an object of texts");
            read.append({json::qstr(name), json::qstr(value.get<std::string>())});
        }
        m.variantOptions = read;
    }
    return m;
}

Json InventoryItemModel::toJson() const {
    // Unset optionals are written as null instead of being dropped. Product name, thumbnail,
    // warehouse name and variant options are left out, as they come from other records.
    return Json{{"_id", json::str(id)},
                {"store_id", json::str(storeId)},
                {"product_id", json::str(productId)},
                {"warehouse_id", json::str(warehouseId)},
                {"quantity", quantity},
                {"reorder_level", reorderLevel},
                {"quantity_reserved", intOrNull(quantityReserved)},
                {"quantity_incoming", intOrNull(quantityIncoming)},
                {"last_count_date", dateOrNull(lastCountDate)},
                {"expiry_date", dateOrNull(expiryDate)},
                {"created_at", dateOrNull(createdAt)},
                {"updated_at", dateOrNull(updatedAt)},
                {"variant_id", json::orNull(variantId)},
                {"variant_sku", json::orNull(variantSku)},
                {"batch_number", json::orNull(batchNumber)},
                {"serial_number", json::orNull(serialNumber)},
                {"bin_location", json::orNull(binLocation)}};
}

QString InventoryItemModel::toString() const {
    // Unlike toJson, this also shows the values taken from the embedded product, warehouse and
    // variant.
    return Fields("InventoryItemModel")
        .add("id", id)
        .add("storeId", storeId)
        .add("productId", productId)
        .add("warehouseId", warehouseId)
        .add("quantity", quantity)
        .add("reorderLevel", reorderLevel)
        .add("quantityReserved", quantityReserved)
        .add("quantityIncoming", quantityIncoming)
        .add("lastCountDate", lastCountDate)
        .add("variantId", variantId)
        .add("variantSku", variantSku)
        .add("batchNumber", batchNumber)
        .add("serialNumber", serialNumber)
        .add("expiryDate", expiryDate)
        .add("binLocation", binLocation)
        .add("createdAt", createdAt)
        .add("updatedAt", updatedAt)
        .add("productName", productName)
        .add("productThumbnailUrl", productThumbnailUrl)
        .add("warehouseName", warehouseName)
        .add("variantOptions", variantOptions)
        .text();
}

namespace InventoryItemModelX {

InventoryItemModel fromApiJson(const Json &json) {
    // Keys are added to a copy, while the pointers below go into the untouched input, so writing
    // to `flat` cannot invalidate them.
    Json flat = json;
    const Json *product = embedded(json, "product");
    const Json *warehouse = embedded(json, "warehouse");
    const Json *variant = embedded(json, "product_variant");
    if (product) {
        // When a product is embedded, its name replaces any "x_product_name" already in the input,
        // even with null if the product has none. Without an embedded product the input's own key
        // stays.
        flat["x_product_name"] = memberOf(*product, "name");
        flat["x_product_thumbnail_url"] = memberOf(*product, "thumbnail_url");
    }
    if (warehouse) flat["x_warehouse_name"] = memberOf(*warehouse, "name");
    if (variant) {
        const Json &options = memberOf(*variant, "options");
        // Options of another shape, such as a list, are skipped here and do not fail the read.
        if (options.is_object()) {
            Json texts = Json::object();
            // Values become text because fromJson accepts nothing else: {"size": 42} turns into
            // {"size": "42"}.
            for (const auto &[name, value] : options.items()) texts[name] = json::str(textOf(value));
            flat["x_variant_options"] = std::move(texts);
        }
    }
    return InventoryItemModel::fromJson(flat);
}

InventoryItem toEntity(const InventoryItemModel &model) {
    InventoryItem item = model;
    // Both fields are cleared so that an entity made from a model alone carries neither;
    // entityFromApiJson fills them afterwards, and must do so after this call.
    item.hsCode.reset();
    item.status.reset();
    return item;
}

// Needs the raw response, not the flattened model, because the customs code and status are read
// from the embedded objects.
InventoryItem entityFromApiJson(const Json &json) {
    InventoryItem item = toEntity(fromApiJson(json));
    const Json *product = embedded(json, "product");
    // The variant's code wins over the product's. With a variant code of "  " and a product code
    // of "6109", the first read yields nothing and the item gets "6109".
    item.hsCode = trimmedCode(embedded(json, "product_variant"));
    if (!item.hsCode) item.hsCode = trimmedCode(product);
    if (product) {
        const Json &status = memberOf(*product, "status");
        if (status.is_string()) item.status = json::qstr(status.get<std::string>());
    }
    return item;
}

} // namespace InventoryItemModelX

// --- movements ---

InventoryTransactionModel InventoryTransactionModel::fromJson(const Json &json) {
    // The id fields must be plain texts by now; populated references are reduced to ids in
    // fromApiJson.
    InventoryTransactionModel m;
    m.id = json::requireString(json, "_id");
    m.productId = json::requireString(json, "product_id");
    m.warehouseId = json::requireString(json, "warehouse_id");
    m.transactionType = json::requireString(json, "transaction_type");
    m.quantity = requiredCount(json, "quantity");
    m.referenceId = json::optString(json, "reference_id");
    m.remarks = json::optString(json, "remarks");
    m.variantSku = json::optString(json, "variant_sku");
    m.variantId = json::optString(json, "variant_id");
    m.batchNumber = json::optString(json, "batch_number");
    m.serialNumber = json::optString(json, "serial_number");
    m.expiryDate = optionalDate(json, "expiry_date");
    m.unitCost = json::optNumber(json, "unit_cost");
    m.createdAt = optionalDate(json, "created_at");
    m.updatedAt = optionalDate(json, "updated_at");
    m.productName = json::optString(json, "x_product_name");
    m.productSku = json::optString(json, "x_product_sku");
    m.productImageUrl = json::optString(json, "x_product_image_url");
    m.warehouseName = json::optString(json, "x_warehouse_name");
    m.warehouseCode = json::optString(json, "x_warehouse_code");
    m.performedByName = json::optString(json, "x_performed_by_name");
    return m;
}

Json InventoryTransactionModel::toJson() const {
    // Writes references as bare ids. The product, warehouse and performer details are not
    // included, so reading this output back leaves them unset.
    return Json{{"_id", json::str(id)},
                {"product_id", json::str(productId)},
                {"warehouse_id", json::str(warehouseId)},
                {"transaction_type", json::str(transactionType)},
                {"quantity", quantity},
                {"reference_id", json::orNull(referenceId)},
                {"remarks", json::orNull(remarks)},
                {"variant_sku", json::orNull(variantSku)},
                {"variant_id", json::orNull(variantId)},
                {"batch_number", json::orNull(batchNumber)},
                {"serial_number", json::orNull(serialNumber)},
                {"expiry_date", dateOrNull(expiryDate)},
                {"unit_cost", unitCost ? Json(*unitCost) : Json(nullptr)},
                {"created_at", dateOrNull(createdAt)},
                {"updated_at", dateOrNull(updatedAt)}};
}

QString InventoryTransactionModel::toString() const {
    // Lists the joined names and codes as well, which toJson omits.
    return Fields("InventoryTransactionModel")
        .add("id", id)
        .add("productId", productId)
        .add("warehouseId", warehouseId)
        .add("transactionType", transactionType)
        .add("quantity", quantity)
        .add("referenceId", referenceId)
        .add("remarks", remarks)
        .add("variantSku", variantSku)
        .add("variantId", variantId)
        .add("batchNumber", batchNumber)
        .add("serialNumber", serialNumber)
        .add("expiryDate", expiryDate)
        .add("unitCost", unitCost)
        .add("createdAt", createdAt)
        .add("updatedAt", updatedAt)
        .add("productName", productName)
        .add("productSku", productSku)
        .add("productImageUrl", productImageUrl)
        .add("warehouseName", warehouseName)
        .add("warehouseCode", warehouseCode)
        .add("performedByName", performedByName)
        .text();
}

namespace InventoryTransactionModelX {

InventoryTransactionModel fromApiJson(const Json &json) {
    // The references below stay tied to the input, so replacing "product_id" in the copy does not
    // destroy the product object still being read.
    Json flat = json;
    const Json &product = memberOf(json, "product_id");
    // Here the id key itself may hold the whole record: {"_id": "p1", "name": "Tea"} gives
    // product_id "p1" and x_product_name "Tea". A plain id passes through as it came.
    if (product.is_object()) {
        flat["product_id"] = referenceId(product, true);
        flat["x_product_name"] = memberOf(product, "name");
        flat["x_product_sku"] = memberOf(product, "sku");
        flat["x_product_image_url"] = memberOf(product, "thumbnail_url");
    } else {
        // With a plain product id the image is set to null even if the input carried
        // "x_product_image_url"; an incoming product name or SKU is kept.
        flat["x_product_image_url"] = nullptr;
    }
    const Json &warehouse = memberOf(json, "warehouse_id");
    if (warehouse.is_object()) {
        flat["warehouse_id"] = referenceId(warehouse, true);
        flat["x_warehouse_name"] = memberOf(warehouse, "name");
        flat["x_warehouse_code"] = memberOf(warehouse, "code");
    }
    const Json &variant = memberOf(json, "variant_id");
    // Only "_id" counts for a variant. An object holding just "id" leaves variant_id null, unlike
    // the product and warehouse above.
    if (variant.is_object()) flat["variant_id"] = referenceId(variant, false);
    const Json &performer = memberOf(json, "performed_by");
    // Only the name is taken from a populated performer; a bare id adds nothing, since the model
    // does not read "performed_by".
    if (performer.is_object()) flat["x_performed_by_name"] = memberOf(performer, "name");
    return InventoryTransactionModel::fromJson(flat);
}

// Nothing is cleared here, in contrast to the stock item's toEntity.
InventoryTransaction toEntity(const InventoryTransactionModel &model) { return model; }

} // namespace InventoryTransactionModelX

} // namespace inventory
