/*
 * Turns product payloads into request bodies and query pairs, and server answers back into
 * products, variants and ids. The body builders decide field by field whether an absent, null or
 * empty value is sent or left out. The answer readers accept several shapes, with the wanted value
 * at the top or inside an envelope such as "data". When no id is found, the readers for deletions
 * fall back to the id they were given, while those for uploads throw. No state is shared between
 * the functions; helpers that return a pointer point into the Json they were handed, which has to
 * outlive that pointer.
 */
#include "feature/product/data/product_wire.h"

#include "core/errors/app_exception.h"
#include "core/utils/money_formatter.h"
#include "feature/product/data/product_json.h"
#include "feature/product/data/product_json_readers.h"
#include "feature/product/data/product_model.h"
#include "feature/product/data/product_payload_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace product::product_wire {

namespace product_wire_detail {

bool isBlankText(const Json &value) {
    return value.is_string() && json::qstr(value.get_ref<const std::string &>()).trimmed().isEmpty();
}

std::optional<double> looseNumber(const Json *value) { return value ? toDoubleOrNull(*value) : std::nullopt; }

std::optional<QString> textOf(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it == object.end() ? std::nullopt : wire::textForm(*it);
}

// Gives null when the value is no object or lacks the key. A key that holds JSON null still gives
// a pointer, so callers test is_null themselves.
const Json *member(const Json &object, const char *key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A list, a text or missing data becomes an empty object, so later lookups simply find nothing.
Json objectOrEmpty(const std::optional<Json> &data) { return data && data->is_object() ? *data : Json::object(); }

// The stored file an upload's answer names, at its top or inside "data"; none when it names none.
const Json *uploadedFile(const Json &answer) {
    // A "file" found at the top wins; "data" is searched only when there is none.
    const Json *file = wire::find(answer, "file");
    if (!file)
        if (const Json *inner = member(answer, "data"); inner && inner->is_object()) file = wire::find(*inner, "file");
    if (file && !file->is_object()) wire::wrongType("file", "an object", *file);
    return file;
}

// "_id" is preferred, and once found it shuts out "id": an empty "_id" gives none even if "id"
// holds text.
std::optional<QString> fileIdOf(const Json *file) {
    if (!file) return std::nullopt;
    std::optional<QString> id;
    if (const Json *own = wire::find(*file, "_id")) id = wire::textForm(*own);
    else if (const Json *other = wire::find(*file, "id")) id = wire::textForm(*other);
    if (id && id->isEmpty()) id.reset();
    return id;
}

} // namespace product_wire_detail

using namespace product_wire_detail;

// Each key has to pass the tests below in turn. A null value, for example, is dropped on creation,
// and in an update it is sent as null only if payload.cleared names its key.
Json productBody(const ProductWizardPayload &payload, bool forUpdate) {
    Json out = Json::object();
    // Kept in a named variable because items() refers to the Json it was called on, which must
    // live through the whole loop.
    const Json written = toJson(payload);
    for (const auto &[key, value] : written.items()) {
        // An update's null clears a value the edit removed; otherwise null means "not given".
        const bool clears = forUpdate && payload.cleared.contains(json::qstr(key));
        if (value.is_null() && !clears) continue;
        if (forUpdate && key == "variants") continue;
        // An empty "image" or "video_url" is sent, as is a blank text under a key the update has
        // cleared. Other texts made of spaces alone are left out.
        if (isBlankText(value) && key != "video_url" && key != "image" && !clears) continue;
        // A new product's empty image list says the seller kept none of the draft's images.
        if (value.is_array() && value.empty() && (forUpdate || key != "images")) continue;
        out[key] = value;
    }
    return out;
}

QList<QPair<QString, QString>> queryOf(const Json &object) {
    QList<QPair<QString, QString>> out;
    for (const auto &[key, value] : object.items()) {
        if (value.is_null()) continue;
        // Strings are taken as they are, since dump() would put quotes round them:
        // {"page":2,"q":"tea","x":null} gives page=2 and q=tea.
        const QString text = value.is_string() ? json::qstr(value.get_ref<const std::string &>()) : json::qstr(value.dump());
        out.append({json::qstr(key), text});
    }
    return out;
}

// Rounding comes before formatting, so that MoneyFormatter settles the ties and the format only
// writes the digits out: 12.5 becomes "12.50".
QString priceText(double value) { return QString::number(MoneyFormatter::roundTo(value, 2), 'f', 2); }
QString wholeText(double value) { return QString::number(MoneyFormatter::roundTo(value, 0), 'f', 0); }

// Price, stock and attributes are part of each new variant's body, and attributes that are no
// object become {}. Optional texts are left out when empty, but a flag is sent whenever it is set,
// so an explicit false is sent too.
Json createVariantBody(const JsonValue &attributes, double price, double stock, const NewVariantFields &f) {
    Json body = Json::object();
    body["price"] = json::str(priceText(price));
    body["stock"] = json::str(wholeText(stock));
    body["attributes"] = attributes->is_object() ? attributes.get() : Json::object();
    if (f.sku && !f.sku->isEmpty()) body["sku"] = json::str(*f.sku);
    if (f.barcode && !f.barcode->isEmpty()) body["barcode"] = json::str(*f.barcode);
    if (f.coinPrice) body["coin_price"] = json::str(priceText(*f.coinPrice));
    if (f.coinEnabled) body["coin_enabled"] = *f.coinEnabled;
    if (f.cashEnabled) body["cash_enabled"] = *f.cashEnabled;
    if (f.hsCode && !f.hsCode->isEmpty()) body["hs_code"] = json::str(*f.hsCode);
    if (f.inventoryCount) body["inventory_count"] = json::str(wholeText(*f.inventoryCount));
    return body;
}

// {"Color":" Red ","Size":""} becomes {"color":"Red"}. Keys are lower-cased but not trimmed;
// values are trimmed but keep their case.
std::optional<Json> normalizeUpdateAttributes(const std::optional<JsonValue> &attributes) {
    if (!attributes || !(*attributes)->is_object() || (*attributes)->empty()) return std::nullopt;
    Json out = Json::object();
    for (const auto &[key, value] : (*attributes)->items()) {
        const QString name = json::qstr(key).toLower();
        if (name.isEmpty() || value.is_null()) continue;
        const QString text = wire::textForm(value).value_or(QString()).trimmed();
        if (text.isEmpty()) continue;
        // Keys that differ only in case meet here, and the one visited later wins.
        out[json::str(name)] = json::str(text);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

// A partial body: a change that was not given adds no key. An empty barcode is sent, while an
// empty sku or hsCode is dropped.
Json updateVariantBody(const VariantChanges &c) {
    Json body = Json::object();
    if (c.sku && !c.sku->isEmpty()) body["sku"] = json::str(*c.sku);
    if (c.barcode) body["barcode"] = json::str(*c.barcode);
    if (c.price) body["price"] = json::str(priceText(*c.price));
    // Attributes that normalize to nothing add no key at all, not an empty object.
    if (auto attributes = normalizeUpdateAttributes(c.attributes)) body["attributes"] = std::move(*attributes);
    if (c.coinPrice) body["coin_price"] = json::str(priceText(*c.coinPrice));
    if (c.coinEnabled) body["coin_enabled"] = *c.coinEnabled;
    if (c.cashEnabled) body["cash_enabled"] = *c.cashEnabled;
    if (c.hsCode && !c.hsCode->isEmpty()) body["hs_code"] = json::str(*c.hsCode);
    if (c.isActive) body["is_active"] = *c.isActive;
    if (c.sortOrder) body["sort_order"] = *c.sortOrder;
    return body;
}

// More lenient than ProductVariantModel::fromJson: a missing id or sku becomes empty text and a
// missing price 0, where the model requires all three.
ProductVariant parseVariant(const Json &o) {
    wire::requireObject(o, "a variant");
    ProductVariant v;
    v.id = textOf(o, "_id").value_or(textOf(o, "id").value_or(QString()));
    v.sku = textOf(o, "sku").value_or(QString());
    v.barcode = textOf(o, "barcode");
    v.price = looseNumber(wire::find(o, "price")).value_or(0.0);
    v.compareAtPrice = looseNumber(wire::find(o, "compare_at_price"));
    v.costPrice = looseNumber(wire::find(o, "cost_price"));
    v.coinPrice = looseNumber(wire::find(o, "coin_price"));
    v.coinEnabled = wire::optFlag(wire::find(o, "coin_enabled"), "coin_enabled");
    v.cashEnabled = wire::optFlag(wire::find(o, "cash_enabled"), "cash_enabled");
    v.hsCode = textOf(o, "hs_code");
    if (const Json *options = wire::find(o, "options"); options && options->is_object()) v.options = *options;
    if (const Json *ids = wire::find(o, "image_ids"); ids && ids->is_array()) {
        QStringList out;
        // An entry without a text form is kept as the text "null", so the list keeps its length
        // and order.
        for (const auto &id : *ids) out << wire::textForm(id).value_or(QStringLiteral("null"));
        v.imageIds = out;
    }
    v.stockQuantity = looseNumber(wire::find(o, "stock_quantity"));
    v.isActive = wire::optFlag(wire::find(o, "is_active"), "is_active");
    // An order beyond the range is clamped, not refused as in the model's reader: 1e30 becomes
    // 9.2e18, which still fits a qint64. The fraction is dropped, so 2.9 gives 2.
    if (const auto sortOrder = wire::optNumber(wire::find(o, "sort_order"), "sort_order"))
        v.sortOrder = static_cast<qint64>(std::trunc(std::clamp(*sortOrder, -9.2e18, 9.2e18)));
    // Runs last because the check and its record label both read the filled variant.
    requireFiguresNotBelowZero(v, variantRecord(QString(), v));
    return v;
}

Json variantObject(const std::optional<Json> &data) {
    Json answer = objectOrEmpty(data);
    if (const Json *inner = member(answer, "data"); inner && inner->is_object()) return *inner;
    return answer;
}

// Looks for "id" and then "_id" inside a "data" object, and only then at the top, passing over
// nulls: {"id":"a","data":{"_id":"b"}} gives "b".
QString deletedProductId(const std::optional<Json> &data, const QString &given) {
    const Json answer = data && !data->is_null() ? *data : Json::object();
    const Json *innerData = member(answer, "data");
    const Json &inner = innerData && innerData->is_object() ? *innerData : answer;
    const std::pair<const Json *, const char *> candidates[] = {{&inner, "id"}, {&inner, "_id"}, {&answer, "id"}, {&answer, "_id"}};
    for (const auto &[object, key] : candidates)
        if (const Json *value = member(*object, key); value && !value->is_null()) return *wire::textForm(*value);
    return given;
}

// Here the top comes first and "data" second, the reverse of deletedProductId. Non-null "data"
// that is no object throws, unless a "variant_id" at the top was already found.
QString deletedVariantId(const std::optional<Json> &data, const QString &given) {
    const Json answer = data && !data->is_null() ? *data : Json::object();
    if (const Json *id = member(answer, "variant_id"); id && !id->is_null()) return *wire::textForm(*id);
    if (const Json *inner = member(answer, "data"); inner && !inner->is_null()) {
        if (!inner->is_object()) throw JsonReadError(QStringLiteral("the answer's data must be an object"));
        if (const Json *id = member(*inner, "variant_id"); id && !id->is_null()) return *wire::textForm(*id);
    }
    return given;
}

// Reads "uploadId" at the top only and requires an object. variantUploadId also looks inside
// "data", and treats an answer that is no object as one without an id.
QString draftUploadId(const std::optional<Json> &data) {
    if (!data || data->is_null()) throw ProductDataError("Upload init returned no data");
    wire::requireObject(*data, "the upload init answer");
    return wire::requireText(wire::find(*data, "uploadId"), "uploadId");
}

QString variantUploadId(const std::optional<Json> &data) {
    const Json answer = objectOrEmpty(data);
    std::optional<QString> id;
    if (const Json *own = wire::find(answer, "uploadId")) id = wire::textForm(*own);
    else if (const Json *inner = member(answer, "data"); inner && inner->is_object())
        if (const Json *nested = wire::find(*inner, "uploadId")) id = wire::textForm(*nested);
    if (!id || id->isEmpty()) throw ProductDataError("Upload init did not return an uploadId");
    return *id;
}

Product uploadedProduct(const std::optional<Json> &data) {
    const Json answer = data ? *data : Json();
    const Json *chosen = &answer;
    // The first non-null entry is chosen before its type is tested, so {"draft":"x","product":{}}
    // throws and does not move on to "product". With none of the three, the answer itself is read
    // as the product.
    for (const char *key : {"draft", "product", "data"}) {
        if (const Json *value = member(answer, key); value && !value->is_null()) {
            chosen = value;
            break;
        }
    }
    if (!chosen->is_object()) throw ProductDataError("Invalid upload completion response");
    return ProductModel::fromJson(*chosen).toEntity();
}

CompletedUpload completedUpload(const std::optional<Json> &data) {
    const Json answer = objectOrEmpty(data);
    // The product is read first, so a completion without a valid one throws before the file is
    // looked at.
    CompletedUpload done{uploadedProduct(data), std::nullopt, std::nullopt};
    // Points into answer, which must therefore stay alive until the url has been read.
    const Json *file = uploadedFile(answer);
    done.fileId = fileIdOf(file);
    if (const Json *url = file ? wire::find(*file, "url") : nullptr) done.fileUrl = wire::textForm(*url);
    return done;
}

QString uploadedVariantFileId(const std::optional<Json> &data) {
    // The temporary object lives until the end of this statement, and fileIdOf returns its own
    // copy of the id, so no pointer into the temporary is left over.
    const auto id = fileIdOf(uploadedFile(objectOrEmpty(data)));
    if (!id) throw ProductDataError("Variant upload completion did not return a file ID");
    return *id;
}

} // namespace product::product_wire
