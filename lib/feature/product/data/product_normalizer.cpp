#include "feature/product/data/product_normalizer.h"

#include "feature/product/data/product_json_readers.h"
#include "feature/product/data/product_model.h"

#include <nlohmann/json.hpp>

namespace product {

namespace product_normalizer_detail {

bool present(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it != object.end() && !it->is_null();
}

Json textOrEmpty(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end()) return Json("");
    return json::str(wire::textForm(*it).value_or(QString()));
}

// "_id" from "_id", else "id", as text; empty text when neither is there.
void applyIdentifier(Json &object) {
    if (present(object, "_id")) object["_id"] = textOrEmpty(object, "_id");
    else if (present(object, "id")) object["_id"] = textOrEmpty(object, "id");
    else object["_id"] = "";
}

void fillTexts(Json &object, std::initializer_list<const char *> keys) {
    for (const char *key : keys) object[key] = textOrEmpty(object, key);
}

void fillZero(Json &object, const char *key) {
    if (!present(object, key)) object[key] = 0.0;
}

// Each object element of the array under `key` through `change`; other elements stay.
template <class Change>
void eachObject(Json &object, const char *key, Change change) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array()) return;
    for (auto &element : *it)
        if (element.is_object()) change(element);
}

void namedEmbed(Json &embed) {
    applyIdentifier(embed);
    fillTexts(embed, {"name"});
}

void category(Json &embed) {
    applyIdentifier(embed);
    fillTexts(embed, {"name", "slug"});
}

} // namespace product_normalizer_detail

using namespace product_normalizer_detail;

Json normalizeProductJson(const Json &answer) {
    wire::requireObject(answer, "a product");
    Json p = answer;
    applyIdentifier(p);
    fillTexts(p, {"name", "slug", "sku", "store_id"});
    if (!present(p, "status")) p["status"] = "draft";
    fillZero(p, "selling_price");
    if (auto it = p.find("primary_category"); it != p.end() && it->is_object()) category(*it);
    eachObject(p, "additional_categories", category);
    for (const char *key : {"brand", "unit", "tax"})
        if (auto it = p.find(key); it != p.end() && it->is_object()) namedEmbed(*it);
    if (auto it = p.find("tax"); it != p.end() && it->is_object()) fillZero(*it, "rate");
    eachObject(p, "images", [](Json &image) { fillTexts(image, {"url"}); });
    eachObject(p, "variants", [](Json &variant) {
        applyIdentifier(variant);
        fillTexts(variant, {"sku"});
        fillZero(variant, "price");
    });
    eachObject(p, "inventories", [](Json &row) {
        applyIdentifier(row);
        fillZero(row, "quantity");
        if (auto it = row.find("warehouse"); it != row.end() && it->is_object()) namedEmbed(*it);
    });
    return p;
}

Product parseProduct(const Json &answer) {
    auto model = ProductModel::fromJson(normalizeProductJson(answer));
    const auto coinConfig = answer.find("coin_config");
    if (coinConfig != answer.end() && coinConfig->is_object()) return std::move(model).toEntityWithCoinConfig(*coinConfig);
    return std::move(model).toEntity();
}

} // namespace product
