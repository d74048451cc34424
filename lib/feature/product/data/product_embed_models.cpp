/*
 * Reads and writes the small records nested in a product: category, brand, unit, tax, image,
 * dimensions, SEO, warehouse and inventory row. Each has a constexpr field table, and the same
 * table drives fromJson, toJson and toString, so a field added to it takes part in all three.
 * fromJson goes through readModel, which checks for an object and then fills the model from the
 * table. Categories get a slug filled in first, and the image id, warehouse and stock variant have
 * readers of their own because their JSON shape varies or nests.
 */
#include "feature/product/data/product_embed_models.h"

#include "core/errors/app_exception.h"
#include "feature/product/data/product_json_readers.h"

#include <nlohmann/json.hpp>

namespace product {

namespace {

// The slug is usable when present and its text is not blank.
bool hasUsableSlug(const Json &json) {
    auto it = json.find("slug");
    if (it == json.end() || it->is_null()) return false;
    if (it->is_string()) {
        // Any ASCII character but blanks decides it without building a QString.
        for (const unsigned char c : it->get_ref<const std::string &>())
            if (c < 0x80 && c != ' ' && (c < '\t' || c > '\r')) return true;
    }
    // Reached by slugs that are not strings, and by strings with nothing but ASCII blanks and
    // non-ASCII characters. Those need trimmed(), since a non-ASCII character can be a Unicode
    // space.
    const auto text = wire::textForm(*it);
    return text && !text->trimmed().isEmpty();
}

// Each table entry ties a member to its JSON key, so the server's "_id" lands in id and
// "parent_id" in parentId.
constexpr wire::Field<CategoryEmbed> kCategoryFields[] = {
    wire::field<&CategoryEmbed::id>("_id", "id"),
    wire::field<&CategoryEmbed::name>("name", "name"),
    wire::field<&CategoryEmbed::slug>("slug", "slug"),
    wire::field<&CategoryEmbed::parentId>("parent_id", "parentId"),
    wire::field<&CategoryEmbed::iconUrl>("icon_url", "iconUrl"),
};

constexpr wire::Field<BrandEmbed> kBrandFields[] = {
    wire::field<&BrandEmbed::id>("_id", "id"),
    wire::field<&BrandEmbed::name>("name", "name"),
    wire::field<&BrandEmbed::logo>("logo", "logo"),
};

constexpr wire::Field<UnitEmbed> kUnitFields[] = {
    wire::field<&UnitEmbed::id>("_id", "id"),
    wire::field<&UnitEmbed::name>("name", "name"),
    wire::field<&UnitEmbed::symbol>("symbol", "symbol"),
};

constexpr wire::Field<TaxEmbed> kTaxFields[] = {
    wire::field<&TaxEmbed::id>("_id", "id"),
    wire::field<&TaxEmbed::name>("name", "name"),
    wire::field<&TaxEmbed::rate>("rate", "rate"),
};

// The identifier is the first present of several keys; it is written back as "image_id".
void readImageId(const Json *, const char *, const Json &object, ImageEmbed &image) {
    // The order is the priority. The search stops at the first key present, and that key is passed
    // on so that a type error can name the one really used. With none present, imageId stays as it
    // was.
    for (const char *key : {"image_id", "file_id", "_id", "id"}) {
        if (const Json *value = wire::find(object, key)) {
            image.imageId = wire::optText(value, key);
            return;
        }
    }
}

// The image id entry has its own reader because the value may sit under four keys, so it needs the
// whole object and not just the value of "image_id".
constexpr wire::Field<ImageEmbed> kImageFields[] = {
    wire::field<&ImageEmbed::type>("type", "type"),
    {"image_id", "imageId", &readImageId, [](const ImageEmbed &image) { return wire::write(image.imageId); }},
    wire::field<&ImageEmbed::url>("url", "url"),
    wire::field<&ImageEmbed::sortOrder>("sort_order", "sortOrder"),
    wire::field<&ImageEmbed::isCover>("is_cover", "isCover"),
    wire::field<&ImageEmbed::variantIds>("variant_ids", "variantIds"),
};

constexpr wire::Field<DimensionsEmbed> kDimensionsFields[] = {
    wire::field<&DimensionsEmbed::length>("length", "length"),
    wire::field<&DimensionsEmbed::width>("width", "width"),
    wire::field<&DimensionsEmbed::height>("height", "height"),
    wire::field<&DimensionsEmbed::unit>("unit", "unit"),
};

constexpr wire::Field<SEOEmbed> kSeoFields[] = {
    wire::field<&SEOEmbed::title>("title", "title"),
    wire::field<&SEOEmbed::description>("description", "description"),
    wire::field<&SEOEmbed::keywords>("keywords", "keywords"),
};

constexpr wire::Field<WarehouseEmbed> kWarehouseFields[] = {
    wire::field<&WarehouseEmbed::id>("_id", "id"),
    wire::field<&WarehouseEmbed::name>("name", "name"),
};

void readWarehouse(const Json *value, const char *key, const Json &, InventoryEmbed &row) {
    // A missing warehouse leaves the row's member untouched.
    if (!value) return;
    if (!value->is_object()) wire::wrongType(key, "an object", *value);
    // toEntity() runs on a temporary here, so the overload that moves is chosen and the texts are
    // not copied.
    row.warehouse = WarehouseEmbedModel::fromJson(*value).toEntity();
}

Json writeWarehouse(const InventoryEmbed &row) {
    // The entity is wrapped in its model to reuse that model's toJson. A row without a warehouse
    // writes null.
    return row.warehouse ? WarehouseEmbedModel{*row.warehouse}.toJson() : Json(nullptr);
}

// The variant's id as text, or the "_id" of a variant the server populated.
void readStockVariant(const Json *value, const char *key, const Json &, InventoryEmbed &row) {
    if (!value || value->is_null()) return;
    // Both "v1" and {"_id": "v1", "name": "Red"} give the id "v1". An object without "_id" is kept
    // as it is and fails the string check below.
    const Json *id = value->is_object() && value->contains("_id") ? &(*value)["_id"] : value;
    // The error is given the whole value, not just the id, so it describes what was actually
    // received.
    if (!id->is_string()) wire::wrongType(key, "a text or a variant", *value);
    row.variantId = json::qstr(id->get<std::string>());
}

// Writes the bare id even when the row was read from a populated variant, so the variant's other
// fields do not come back out.
Json writeStockVariant(const InventoryEmbed &row) { return row.variantId ? Json(json::str(*row.variantId)) : Json(nullptr); }

// Warehouse and variant use the hand-written pairs above; the other columns map one member to one
// key.
constexpr wire::Field<InventoryEmbed> kInventoryFields[] = {
    wire::field<&InventoryEmbed::id>("_id", "id"),
    {"warehouse", "warehouse", &readWarehouse, &writeWarehouse},
    wire::field<&InventoryEmbed::quantity>("quantity", "quantity"),
    wire::field<&InventoryEmbed::quantityReserved>("quantity_reserved", "quantityReserved"),
    wire::field<&InventoryEmbed::price>("price", "price"),
    wire::field<&InventoryEmbed::reorderLevel>("reorder_level", "reorderLevel"),
    {"variant_id", "variant_id", &readStockVariant, &writeStockVariant},
};

// One model's reader, writer and text form over its table.
template <class Model, class Entity, std::size_t N>
Model readModel(const Json &json, const char *what, const wire::Field<Entity> (&fields)[N]) {
    // The object check comes first, so a list or a plain value fails with the name in what before
    // any field is read.
    wire::requireObject(json, what);
    Model m;
    // Entity is spelled out because m is the derived model while the table describes members of
    // its base; the fields are filled through that base part.
    wire::readFields<Entity>(json, fields, m);
    return m;
}

} // namespace

Json CategoryEmbedModel::normalizeJson(const Json &json) {
    Json copy = json;
    // A value that is not an object comes back unchanged and without an error; rejecting it is
    // left to fromJson.
    if (!json.is_object() || hasUsableSlug(json)) return copy;
    QString slug = QStringLiteral("unknown");
    auto id = json.find("_id");
    if (id != json.end() && !id->is_null()) {
        const auto text = wire::textForm(*id);
        // A blank "_id" is no better than a missing one and leaves "unknown". For example, "_id"
        // "c7" with a slug of spaces gives the slug "c7".
        if (text && !text->trimmed().isEmpty()) slug = *text;
    }
    // Only the copy is changed; the caller's JSON keeps its missing or blank slug.
    copy["slug"] = json::str(slug);
    return copy;
}

CategoryEmbedModel CategoryEmbedModel::fromJson(const Json &raw) {
    // Rejects a wrong type before the slug test and the copy, since normalizeJson would let it
    // through.
    wire::requireObject(raw, "a category");
    // Copy only when the slug has to be filled in.
    if (hasUsableSlug(raw)) return readModel<CategoryEmbedModel>(raw, "a category", kCategoryFields);
    // The normalised copy is a temporary that lives until readModel returns, long enough for the
    // fields to be read from it.
    return readModel<CategoryEmbedModel>(normalizeJson(raw), "a category", kCategoryFields);
}

// Writes the slug the model holds, so one filled in while reading is written out like a real one.
Json CategoryEmbedModel::toJson() const { return wire::writeFields<CategoryEmbed>(*this, kCategoryFields); }

QString CategoryEmbedModel::toString() const {
    return wire::describe<CategoryEmbed>("CategoryEmbedModel", *this, kCategoryFields);
}

// No normalising step as for a category: the JSON goes to the field table as it came.
BrandEmbedModel BrandEmbedModel::fromJson(const Json &json) {
    return readModel<BrandEmbedModel>(json, "a brand", kBrandFields);
}

Json BrandEmbedModel::toJson() const { return wire::writeFields<BrandEmbed>(*this, kBrandFields); }

QString BrandEmbedModel::toString() const { return wire::describe<BrandEmbed>("BrandEmbedModel", *this, kBrandFields); }

UnitEmbedModel UnitEmbedModel::fromJson(const Json &json) {
    return readModel<UnitEmbedModel>(json, "a unit", kUnitFields);
}

Json UnitEmbedModel::toJson() const { return wire::writeFields<UnitEmbed>(*this, kUnitFields); }

QString UnitEmbedModel::toString() const { return wire::describe<UnitEmbed>("UnitEmbedModel", *this, kUnitFields); }

TaxEmbedModel TaxEmbedModel::fromJson(const Json &json) {
    return readModel<TaxEmbedModel>(json, "a tax", kTaxFields);
}

Json TaxEmbedModel::toJson() const { return wire::writeFields<TaxEmbed>(*this, kTaxFields); }

QString TaxEmbedModel::toString() const { return wire::describe<TaxEmbed>("TaxEmbedModel", *this, kTaxFields); }

// An image read from "file_id" or "_id" keeps its id but not the key it came under; toJson writes
// it as "image_id".
ImageEmbedModel ImageEmbedModel::fromJson(const Json &json) {
    return readModel<ImageEmbedModel>(json, "an image", kImageFields);
}

Json ImageEmbedModel::toJson() const { return wire::writeFields<ImageEmbed>(*this, kImageFields); }

QString ImageEmbedModel::toString() const { return wire::describe<ImageEmbed>("ImageEmbedModel", *this, kImageFields); }

DimensionsEmbedModel DimensionsEmbedModel::fromJson(const Json &json) {
    return readModel<DimensionsEmbedModel>(json, "dimensions", kDimensionsFields);
}

Json DimensionsEmbedModel::toJson() const { return wire::writeFields<DimensionsEmbed>(*this, kDimensionsFields); }

QString DimensionsEmbedModel::toString() const {
    return wire::describe<DimensionsEmbed>("DimensionsEmbedModel", *this, kDimensionsFields);
}

SEOEmbedModel SEOEmbedModel::fromJson(const Json &json) {
    return readModel<SEOEmbedModel>(json, "seo", kSeoFields);
}

Json SEOEmbedModel::toJson() const { return wire::writeFields<SEOEmbed>(*this, kSeoFields); }

QString SEOEmbedModel::toString() const { return wire::describe<SEOEmbed>("SEOEmbedModel", *this, kSeoFields); }

// Also called by readWarehouse, so a type error inside a nested warehouse comes out of
// InventoryEmbedModel::fromJson.
WarehouseEmbedModel WarehouseEmbedModel::fromJson(const Json &json) {
    return readModel<WarehouseEmbedModel>(json, "a warehouse", kWarehouseFields);
}

Json WarehouseEmbedModel::toJson() const { return wire::writeFields<WarehouseEmbed>(*this, kWarehouseFields); }

QString WarehouseEmbedModel::toString() const {
    return wire::describe<WarehouseEmbed>("WarehouseEmbedModel", *this, kWarehouseFields);
}

// Two levels deep: the table's warehouse entry calls WarehouseEmbedModel::fromJson, which runs
// readModel again with its own table.
InventoryEmbedModel InventoryEmbedModel::fromJson(const Json &json) {
    return readModel<InventoryEmbedModel>(json, "an inventory row", kInventoryFields);
}

// The nested warehouse is written by its own model's toJson, reached through writeWarehouse.
Json InventoryEmbedModel::toJson() const { return wire::writeFields<InventoryEmbed>(*this, kInventoryFields); }

QString InventoryEmbedModel::toString() const {
    return wire::describe<InventoryEmbed>("InventoryEmbedModel", *this, kInventoryFields);
}

} // namespace product
