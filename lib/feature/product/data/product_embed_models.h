#pragma once

#include "core/utils/json.h"
#include "feature/product/domain/product_embeds.h"

#include <QString>

namespace product {

// Readers and writers of the values nested in a product answer. Each model holds exactly the
// fields of its entity, so it derives from it and toEntity() hands that part out.
// fromJson throws JsonReadError on a missing required key, a wrong type or a non-object.

struct CategoryEmbedModel : CategoryEmbed {
    // Reads after normalizeJson: a category without a usable slug still reads.
    static CategoryEmbedModel fromJson(const Json &json);
    // A copy whose "slug" is the text of "_id" (or "unknown") when the slug is missing, null or blank.
    static Json normalizeJson(const Json &json);
    Json toJson() const;
    CategoryEmbed toEntity() const & { return *this; }
    CategoryEmbed toEntity() && { return std::move(*this); }
    QString toString() const;
    bool operator==(const CategoryEmbedModel &) const = default;
};

struct BrandEmbedModel : BrandEmbed {
    static BrandEmbedModel fromJson(const Json &json);
    Json toJson() const;
    BrandEmbed toEntity() const & { return *this; }
    BrandEmbed toEntity() && { return std::move(*this); }
    QString toString() const;
    bool operator==(const BrandEmbedModel &) const = default;
};

struct UnitEmbedModel : UnitEmbed {
    static UnitEmbedModel fromJson(const Json &json);
    Json toJson() const;
    UnitEmbed toEntity() const & { return *this; }
    UnitEmbed toEntity() && { return std::move(*this); }
    QString toString() const;
    bool operator==(const UnitEmbedModel &) const = default;
};

struct TaxEmbedModel : TaxEmbed {
    static TaxEmbedModel fromJson(const Json &json);
    Json toJson() const;
    TaxEmbed toEntity() const & { return *this; }
    TaxEmbed toEntity() && { return std::move(*this); }
    QString toString() const;
    bool operator==(const TaxEmbedModel &) const = default;
};

// The identifier is the first present of "image_id", "file_id", "_id", "id"; written as "image_id".
struct ImageEmbedModel : ImageEmbed {
    static ImageEmbedModel fromJson(const Json &json);
    Json toJson() const;
    ImageEmbed toEntity() const & { return *this; }
    ImageEmbed toEntity() && { return std::move(*this); }
    QString toString() const;
    bool operator==(const ImageEmbedModel &) const = default;
};

struct DimensionsEmbedModel : DimensionsEmbed {
    static DimensionsEmbedModel fromJson(const Json &json);
    Json toJson() const;
    DimensionsEmbed toEntity() const & { return *this; }
    DimensionsEmbed toEntity() && { return std::move(*this); }
    QString toString() const;
    bool operator==(const DimensionsEmbedModel &) const = default;
};

struct SEOEmbedModel : SEOEmbed {
    static SEOEmbedModel fromJson(const Json &json);
    Json toJson() const;
    SEOEmbed toEntity() const & { return *this; }
    SEOEmbed toEntity() && { return std::move(*this); }
    QString toString() const;
    bool operator==(const SEOEmbedModel &) const = default;
};

struct WarehouseEmbedModel : WarehouseEmbed {
    static WarehouseEmbedModel fromJson(const Json &json);
    Json toJson() const;
    WarehouseEmbed toEntity() const & { return *this; }
    WarehouseEmbed toEntity() && { return std::move(*this); }
    QString toString() const;
    bool operator==(const WarehouseEmbedModel &) const = default;
};

// Its "warehouse" is read as a WarehouseEmbedModel and kept as the entity it converts to.
struct InventoryEmbedModel : InventoryEmbed {
    static InventoryEmbedModel fromJson(const Json &json);
    Json toJson() const;
    InventoryEmbed toEntity() const & { return *this; }
    InventoryEmbed toEntity() && { return std::move(*this); }
    QString toString() const;
    bool operator==(const InventoryEmbedModel &) const = default;
};

} // namespace product
