#pragma once

#include "core/utils/json.h"
#include "core/utils/json_value.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>

namespace product {

// One editable variant row of product creation and editing. A change is a copy with fields
// assigned; `localId` keys the editor's inputs, so the rows of one list carry distinct ones.
struct VariantEditModel {
    QString localId;  // the server id, a fresh text for a row made here, empty for the empty row
    std::optional<QString> id;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    double price = 0.0;
    double stock = 0.0;
    std::optional<JsonValue> attributes;  // a JSON object: option name to value
    std::optional<QStringList> imageIds;
    std::optional<JsonValue> image;  // a stored file id or an image address, as given
    // Carried for the editor's upload bookkeeping; nothing here interprets them.
    double uploadProgress = 0.0;
    bool isUploading = false;
    bool uploadFailed = false;
    std::optional<QString> uploadId;
    int uploadNextChunk = 0;
    int uploadTotalChunks = 0;
    std::optional<JsonValue> imageFile;  // a picked file not uploaded yet
    std::optional<double> coinPrice;
    std::optional<bool> coinEnabled;
    std::optional<bool> cashEnabled;
    std::optional<QString> hsCode;
    std::optional<double> inventoryCount;
    bool isActive = true;
    std::optional<qint64> sortOrder;
    // The SKU is the one the server made for a variant sent without one, not one the seller gave.
    bool skuGenerated = false;

    // A row from the plain map the detail state holder writes (camel-case keys: "_localId", "id",
    // "_id", "price", "stock" or "stockQuantity", "attributes" or "options", "imageIds" or
    // "image_ids", ...). Numbers are tolerant (unreadable gives 0); texts, flags, integers and
    // lists must have their type or be absent, else JsonReadError.
    static VariantEditModel fromLegacyMap(const Json &map);
    // The same map back: every set field under the key fromLegacyMap reads first ("_localId"
    // always), so reading it gives this row again.
    Json toLegacyMap() const;

    // "VariantEditModel(localId: ..., id: ..., ..., sortOrder: ...)"
    QString toString() const;

    // Attributes, image and picked file compare deeply with maps in any key order; image ids keep
    // their order.
    bool operator==(const VariantEditModel &other) const;
};

std::size_t qHash(const VariantEditModel &row, std::size_t seed = 0);

} // namespace product
