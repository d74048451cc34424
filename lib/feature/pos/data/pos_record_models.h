#pragma once

#include "core/utils/json.h"
#include "feature/pos/domain/entities/pos_records.h"

#include <QList>
#include <QString>

// Readers of the POS records as the server sends them. Missing values take defaults; a text
// field holding another JSON type throws JsonReadError. Each model is its entity plus the
// reader; where the server's text is kept as received, the model holds it beside the parsed value.
namespace pos {

struct PosTerminalModel : PosTerminalEntity {
    static PosTerminalModel fromJson(const Json &json);
    static QList<PosTerminalModel> fromJsonList(const Json &list);
    PosTerminalEntity toEntity() const { return *this; }
    bool operator==(const PosTerminalModel &) const = default;
};

struct PosShiftModel : PosShiftEntity {
    QString rawStatus; // as received; `status` is read from it

    static PosShiftModel fromJson(const Json &json);
    PosShiftEntity toEntity() const { return *this; }
    bool operator==(const PosShiftModel &) const = default;
};

struct PosVariantModel : PosVariantEntity {
    static PosVariantModel fromJson(const Json &json);
    PosVariantEntity toEntity() const { return *this; }
    bool operator==(const PosVariantModel &) const = default;
};

struct PosProductModel : PosProductEntity {
    // Derives the sellable stock from the product's inventory rows when it has them.
    static PosProductModel fromJson(const Json &json);
    static QList<PosProductModel> fromJsonList(const Json &list);
    PosProductEntity toEntity() const { return *this; }
    bool operator==(const PosProductModel &) const = default;
};

struct PosPromotionModel : PosPromotionEntity {
    QString rawType; // as received; `type` is read from it

    static PosPromotionModel fromJson(const Json &json);
    PosPromotionEntity toEntity() const { return *this; }
    bool operator==(const PosPromotionModel &) const = default;
};

struct PosCustomerModel : PosCustomerEntity {
    static PosCustomerModel fromJson(const Json &json);
    static QList<PosCustomerModel> fromJsonList(const Json &list);
    PosCustomerEntity toEntity() const { return *this; }
    bool operator==(const PosCustomerModel &) const = default;
};

} // namespace pos
