#pragma once

#include "core/utils/json.h"
#include "feature/product/domain/product_repository.h"

#include <optional>

// The request bodies and answer readers of the product repository that need no server.
namespace product::product_wire {

// The payload as a create or update body: nulls, blank texts (but "image" and "video_url") and
// empty lists dropped; an update never sends "variants".
Json productBody(const ProductWizardPayload &payload, bool forUpdate);
// A query without its null entries; numbers as decimal text, flags as true/false.
QList<QPair<QString, QString>> queryOf(const Json &object);

// Prices with two decimals, stocks without: ties away from zero.
QString priceText(double value);
QString wholeText(double value);

Json createVariantBody(const JsonValue &attributes, double price, double stock, const NewVariantFields &fields);
Json updateVariantBody(const VariantChanges &changes);
// Lower-cased keys, trimmed text values; empty keys and blank or null values dropped; none when
// nothing is left.
std::optional<Json> normalizeUpdateAttributes(const std::optional<JsonValue> &attributes);

ProductVariant parseVariant(const Json &object);
// The answer's variant object: the data, or its "data" when that is an object.
Json variantObject(const std::optional<Json> &data);
QString deletedProductId(const std::optional<Json> &data, const QString &given);
QString deletedVariantId(const std::optional<Json> &data, const QString &given);

// Upload answers.
QString draftUploadId(const std::optional<Json> &data);
QString variantUploadId(const std::optional<Json> &data);
Product uploadedProduct(const std::optional<Json> &data);
// The product and the stored file ("file": its id and address) of a product upload's completion.
CompletedUpload completedUpload(const std::optional<Json> &data);
QString uploadedVariantFileId(const std::optional<Json> &data);

} // namespace product::product_wire
