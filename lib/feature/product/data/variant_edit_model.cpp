/*
 * Reads a variant row of the editor from a loosely typed JSON map, writes it back, and gives rows
 * equality, a hash and a printed form. Reading accepts older or alternative key names and number
 * texts, while writing uses one name for each value, so a trip through both normalizes the row.
 * The JSON-valued members are compared and hashed by content through deepEqual and deepHash, which
 * must agree with each other. A member added to the model has to be added to reading, writing,
 * equality, hash and printing by hand.
 */
#include "feature/product/data/variant_edit_model.h"

#include "core/errors/app_exception.h"
#include "feature/product/data/product_json.h"
#include "feature/product/data/product_json_readers.h"

#include <nlohmann/json.hpp>

#include <QHash>

#include <functional>
#include <type_traits>

namespace product {

namespace variant_edit_detail {

// Maps by their entries whatever the order, lists in order, numbers by value.
bool deepEqual(const Json &a, const Json &b) {
    // Comes before the type test because 1 and 1.0 have different JSON types but must count as
    // equal. deepHash also hashes numbers as doubles, to match.
    if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
    if (a.type() != b.type()) return false;
    if (a.is_object()) {
        // With equal sizes and each key of a found in b, b cannot hold an extra key, so one walk
        // is enough.
        if (a.size() != b.size()) return false;
        for (const auto &[key, value] : a.items()) {
            const auto other = b.find(key);
            if (other == b.end() || !deepEqual(value, *other)) return false;
        }
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!deepEqual(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

// Values that deepEqual calls equal must give the same hash here, so a change to the rule in one
// function needs the matching change in the other.
std::size_t deepHash(const Json &value) {
    if (value.is_number()) return std::hash<double>()(value.get<double>());
    if (value.is_object()) {
        std::size_t sum = 0x5bd1e995;
        // Entry hashes are added up, and a sum does not depend on order, so maps with the same
        // entries in another order hash alike.
        for (const auto &[key, entry] : value.items()) sum += std::hash<std::string>()(key) * 31 ^ deepHash(entry);
        return sum;
    }
    if (value.is_array()) {
        std::size_t h = 0x27d4eb2d;
        // Multiplying before each addition makes the position count, as deepEqual compares lists
        // in order.
        for (const auto &entry : value) h = h * 31 + deepHash(entry);
        return h;
    }
    // Texts, flags and null are hashed by their JSON text, where quotes keep the text "true" apart
    // from the flag true.
    return std::hash<std::string>()(value.dump());
}

bool sameJson(const std::optional<JsonValue> &a, const std::optional<JsonValue> &b) {
    // Two absent values are equal, but an absent one differs from a present one, even from a
    // present JSON null.
    if (!a || !b) return !a && !b;
    // Rows of one list share their maps: the same map needs no walk.
    return &a->get() == &b->get() || deepEqual(a->get(), b->get());
}

std::size_t hashJson(const std::optional<JsonValue> &v) { return v ? deepHash(v->get()) : 0; }

// The number rule: numbers as they are, numeric text read, anything else 0; never fails.
double numberOf(const Json *value) {
    if (!value) return 0.0;
    if (value->is_number()) return value->get<double>();
    if (value->is_string()) return toDoubleOrNull(*value).value_or(0.0);
    return 0.0;
}

// Stricter than numberOf: 3.0 and "3" are both refused as the wrong type, while an absent value
// gives none.
std::optional<int> typedInteger(const Json *value, const char *key) {
    if (!value) return std::nullopt;
    if (!value->is_number_integer()) wire::wrongType(key, "a whole number", *value);
    return static_cast<int>(value->get<qint64>());
}

// QString::number writes a double with six significant digits, so 1234567.5 appears as
// 1.23457e+06. The text is for reading, not for restoring a row.
template <class T>
QString shown(const std::optional<T> &v) {
    if (!v) return QStringLiteral("null");
    if constexpr (std::is_same_v<T, QString>) return *v;
    else if constexpr (std::is_same_v<T, bool>) return *v ? QStringLiteral("true") : QStringLiteral("false");
    else if constexpr (std::is_same_v<T, QStringList>) return QLatin1Char('[') + v->join(QStringLiteral(", ")) + QLatin1Char(']');
    else if constexpr (std::is_same_v<T, JsonValue>) return json::qstr((*v)->dump());
    else return QString::number(*v);
}

QString shown(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace variant_edit_detail

using namespace variant_edit_detail;

// {"id":"v7","price":"12.5","stockQuantity":3} gives localId and id "v7", price 12.5 and stock 3.
// Prices and stocks that cannot be read become 0, while texts, flags and whole numbers go through
// typed readers.
VariantEditModel VariantEditModel::fromLegacyMap(const Json &map) {
    wire::requireObject(map, "a variant row");
    const auto at = [&](const char *key) { return wire::find(map, key); };
    const auto text = [&](const char *key) { return wire::optText(at(key), key); };
    VariantEditModel row;
    // The first key found supplies the local id and ends the search, so a row without "_localId"
    // is known by its "id" or "_id".
    for (const char *key : {"_localId", "id", "_id"}) {
        if (const Json *value = at(key)) {
            row.localId = wire::requireText(value, key);
            break;
        }
    }
    row.id = at("id") ? text("id") : text("_id");
    row.sku = text("sku");
    row.barcode = text("barcode");
    row.price = numberOf(at("price"));
    row.stock = numberOf(at("stock") ? at("stock") : at("stockQuantity"));
    // An "attributes" entry that is no object is passed over, and "options" gets its turn.
    if (const Json *attributes = at("attributes"); attributes && attributes->is_object()) row.attributes = *attributes;
    else if (const Json *options = at("options"); options && options->is_object()) row.attributes = *options;
    row.imageIds = at("imageIds") ? wire::optTextList(at("imageIds"), "imageIds") : wire::optTextList(at("image_ids"), "image_ids");
    if (const Json *image = at("image")) row.image = *image;
    if (const Json *file = at("imageFile")) row.imageFile = *file;
    row.uploadProgress = numberOf(at("uploadProgress"));
    row.isUploading = wire::optFlag(at("isUploading"), "isUploading").value_or(false);
    row.uploadFailed = wire::optFlag(at("uploadFailed"), "uploadFailed").value_or(false);
    row.uploadId = text("uploadId");
    row.uploadNextChunk = typedInteger(at("uploadNextChunk"), "uploadNextChunk").value_or(0);
    row.uploadTotalChunks = typedInteger(at("uploadTotalChunks"), "uploadTotalChunks").value_or(0);
    // The presence test keeps "not given" apart from 0: a missing coin price stays unset, while a
    // text such as "abc" becomes 0. The inventory count below follows the same rule.
    if (const Json *coinPrice = at("coinPrice")) row.coinPrice = numberOf(coinPrice);
    row.coinEnabled = wire::optFlag(at("coinEnabled"), "coinEnabled");
    row.cashEnabled = wire::optFlag(at("cashEnabled"), "cashEnabled");
    row.hsCode = text("hsCode");
    if (const Json *count = at("inventoryCount")) row.inventoryCount = numberOf(count);
    // A row that does not say is taken as active; the other flags with a default fall back to
    // false.
    row.isActive = wire::optFlag(at("isActive"), "isActive").value_or(true);
    if (const Json *sortOrder = at("sortOrder")) {
        if (!sortOrder->is_number_integer()) wire::wrongType("sortOrder", "a whole number", *sortOrder);
        row.sortOrder = sortOrder->get<qint64>();
    }
    row.skuGenerated = wire::optFlag(at("skuGenerated"), "skuGenerated").value_or(false);
    return row;
}

// A value read from "stockQuantity", "options" or "image_ids" is written as "stock", "attributes"
// or "imageIds", the names fromLegacyMap tries first. Unset optionals get no key and so are read
// back as unset.
Json VariantEditModel::toLegacyMap() const {
    Json map = Json::object();
    const auto put = [&](const char *key, const auto &value) {
        if (value) map[key] = *value;
    };
    // Separate from put because a QString has to pass through json::str before it can be stored.
    const auto putText = [&](const char *key, const std::optional<QString> &value) {
        if (value) map[key] = json::str(*value);
    };
    map["_localId"] = json::str(localId);
    putText("id", id);
    putText("sku", sku);
    putText("barcode", barcode);
    map["price"] = price;
    map["stock"] = stock;
    if (attributes) map["attributes"] = attributes->get();
    if (imageIds) {
        Json ids = Json::array();
        for (const QString &imageId : *imageIds) ids.push_back(json::str(imageId));
        map["imageIds"] = std::move(ids);
    }
    if (image) map["image"] = image->get();
    if (imageFile) map["imageFile"] = imageFile->get();
    map["uploadProgress"] = uploadProgress;
    map["isUploading"] = isUploading;
    map["uploadFailed"] = uploadFailed;
    putText("uploadId", uploadId);
    map["uploadNextChunk"] = uploadNextChunk;
    map["uploadTotalChunks"] = uploadTotalChunks;
    put("coinPrice", coinPrice);
    put("coinEnabled", coinEnabled);
    put("cashEnabled", cashEnabled);
    putText("hsCode", hsCode);
    put("inventoryCount", inventoryCount);
    map["isActive"] = isActive;
    put("sortOrder", sortOrder);
    // Written only when true; fromLegacyMap reads a missing key as false, so nothing is lost.
    if (skuGenerated) map["skuGenerated"] = true;
    return map;
}

// Spelled out by hand so that attributes, image and imageFile go through sameJson, where 1 equals
// 1.0. The plain numbers must match exactly, with no tolerance.
bool VariantEditModel::operator==(const VariantEditModel &o) const {
    return localId == o.localId && id == o.id && sku == o.sku && barcode == o.barcode && price == o.price &&
           stock == o.stock && sameJson(attributes, o.attributes) && imageIds == o.imageIds && sameJson(image, o.image) &&
           uploadProgress == o.uploadProgress && isUploading == o.isUploading && uploadFailed == o.uploadFailed &&
           uploadId == o.uploadId && uploadNextChunk == o.uploadNextChunk && uploadTotalChunks == o.uploadTotalChunks &&
           sameJson(imageFile, o.imageFile) && coinPrice == o.coinPrice && coinEnabled == o.coinEnabled &&
           cashEnabled == o.cashEnabled && hsCode == o.hsCode && inventoryCount == o.inventoryCount &&
           isActive == o.isActive && sortOrder == o.sortOrder && skuGenerated == o.skuGenerated;
}

std::size_t qHash(const VariantEditModel &r, std::size_t seed) {
    // The :: is needed because the qHash being defined hides the global overloads inside this
    // namespace, and argument lookup does not find them for a built-in type such as double. A flag
    // gives 1 or 2, which keeps false apart from unset, 0.
    const auto opt = [](const auto &v) -> std::size_t {
        if (!v) return 0;
        if constexpr (std::is_same_v<std::decay_t<decltype(*v)>, bool>) return *v ? 2 : 1;
        else return ::qHash(*v);
    };
    // Covers the same members as operator==. Hashing something that operator== ignores would give
    // equal rows different hashes, and a QHash or QSet could then miss a row it holds.
    return qHashMulti(seed, r.localId, opt(r.id), opt(r.sku), opt(r.barcode), r.price, r.stock, hashJson(r.attributes),
                      opt(r.imageIds), hashJson(r.image), r.uploadProgress, int(r.isUploading), int(r.uploadFailed),
                      opt(r.uploadId), r.uploadNextChunk, r.uploadTotalChunks, hashJson(r.imageFile), opt(r.coinPrice),
                      opt(r.coinEnabled), opt(r.cashEnabled), opt(r.hsCode), opt(r.inventoryCount), int(r.isActive),
                      opt(r.sortOrder), int(r.skuGenerated));
}

QString VariantEditModel::toString() const {
    const QStringList parts{
        QStringLiteral("localId: ") + localId,
        QStringLiteral("id: ") + shown(id),
        QStringLiteral("sku: ") + shown(sku),
        QStringLiteral("barcode: ") + shown(barcode),
        QStringLiteral("price: ") + QString::number(price),
        QStringLiteral("stock: ") + QString::number(stock),
        QStringLiteral("attributes: ") + shown(attributes),
        QStringLiteral("imageIds: ") + shown(imageIds),
        QStringLiteral("image: ") + shown(image),
        QStringLiteral("uploadProgress: ") + QString::number(uploadProgress),
        QStringLiteral("isUploading: ") + shown(isUploading),
        QStringLiteral("uploadFailed: ") + shown(uploadFailed),
        QStringLiteral("uploadId: ") + shown(uploadId),
        QStringLiteral("uploadNextChunk: ") + QString::number(uploadNextChunk),
        QStringLiteral("uploadTotalChunks: ") + QString::number(uploadTotalChunks),
        QStringLiteral("imageFile: ") + shown(imageFile),
        QStringLiteral("coinPrice: ") + shown(coinPrice),
        QStringLiteral("coinEnabled: ") + shown(coinEnabled),
        QStringLiteral("cashEnabled: ") + shown(cashEnabled),
        QStringLiteral("hsCode: ") + shown(hsCode),
        QStringLiteral("inventoryCount: ") + shown(inventoryCount),
        QStringLiteral("isActive: ") + shown(isActive),
        QStringLiteral("sortOrder: ") + shown(sortOrder),
        QStringLiteral("skuGenerated: ") + shown(skuGenerated),
    };
    return QStringLiteral("VariantEditModel(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace product
