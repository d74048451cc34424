#pragma once

#include "core/utils/json.h"
#include "feature/pos/printing/printer_config.h"
#include "feature/pos/printing/printer_profile_entity.h"
#include "feature/pos/printing/product_label_config.h"
#include "feature/pos/printing/receipt_template_entity.h"

// The printing records as they are stored in preferences, the profile box and exported files.
namespace pos {

// Unknown enumeration names fall back to the defaults; a present value of the wrong JSON type
// throws JsonReadError.
PrinterConfig printerConfigFromJson(const Json &json);
Json toJson(const PrinterConfig &config);

// A value of the wrong JSON kind throws JsonReadError; unknown names take the defaults.
ProductLabelConfig productLabelConfigFromJson(const Json &json);
// The 28 persisted keys.
Json toJson(const ProductLabelConfig &config);

// Unknown names take the defaults; a value of the wrong JSON type throws JsonReadError.
ReceiptTemplateElement receiptTemplateElementFromJson(const Json &json);
Json toJson(const ReceiptTemplateElement &element);

// Throws JsonReadError when a key holds a value of the wrong JSON type.
ReceiptTemplateEntity receiptTemplateEntityFromJson(const Json &json);
Json toJson(const ReceiptTemplateEntity &receiptTemplate);

// Throws JsonReadError for a missing required key, a wrong type or an unparsable time.
PrinterProfileEntity printerProfileEntityFromJson(const Json &json);
Json toJson(const PrinterProfileEntity &profile);

} // namespace pos
