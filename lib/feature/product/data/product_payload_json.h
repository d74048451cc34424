#pragma once

#include "core/utils/json.h"
#include "feature/product/domain/product_queries.h"
#include "feature/product/domain/product_wizard_payload.h"

namespace product {

// All fourteen keys in order, absent values as JSON null (the repository drops them).
Json toJson(const ProductListQuery &query);
// {"id", "barcode"}, both always present.
Json toJson(const ProductDetailQuery &query);

// The fields that are set, in declaration order; empty texts and lists are written too.
Json toJson(const ProductWizardPayload &payload);
Json toJson(const ProductWizardSeoPayload &seo);
Json toJson(const ProductWizardDimensionsPayload &dimensions);
Json toJson(const ProductWizardVariantPayload &variant);
Json toJson(const ProductWizardInitialStockPayload &stock);
Json toJson(const ProductWizardBrandOptionPayload &option);

// Readers of a text-keyed map; other keys are ignored. Texts and flags are strict (a value of
// another type throws JsonReadError), numbers tolerant (numeric text reads, anything else is
// none), lists keep their items of the right kind.
ProductWizardPayload productWizardPayloadFromJson(const Json &map);
ProductWizardSeoPayload productWizardSeoPayloadFromJson(const Json &map);
ProductWizardDimensionsPayload productWizardDimensionsPayloadFromJson(const Json &map);
ProductWizardVariantPayload productWizardVariantPayloadFromJson(const Json &map);
// "warehouse_id" is required text; "quantity" 0 when missing or not a number.
ProductWizardInitialStockPayload productWizardInitialStockPayloadFromJson(const Json &map);
ProductWizardBrandOptionPayload productWizardBrandOptionPayloadFromJson(const Json &map);

} // namespace product
