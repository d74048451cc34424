#pragma once

#include "core/utils/json.h"
#include "feature/pos/domain/entities/pos_sale_records.h"

#include <QList>
#include <QString>

#include <optional>

// Readers of posted sales and shift summaries; the reading rules of the other POS records apply.
// Each model is its entity plus the reader.
namespace pos {

struct PosSaleModel : PosSaleEntity {
    QString rawPaymentMethod; // as received; `paymentMethod` is read from it

    static PosSaleModel fromJson(const Json &json);
    static QList<PosSaleModel> fromJsonList(const Json &list);
    PosSaleEntity toEntity() const { return *this; }
    bool operator==(const PosSaleModel &) const = default;
};

struct PosTopProductModel : PosTopProductEntity {
    static PosTopProductModel fromJson(const Json &json);
    PosTopProductEntity toEntity() const { return *this; }
    bool operator==(const PosTopProductModel &) const = default;
};

struct PosHourlySaleModel : PosHourlySaleEntity {
    static PosHourlySaleModel fromJson(const Json &json);
    PosHourlySaleEntity toEntity() const { return *this; }
    bool operator==(const PosHourlySaleModel &) const = default;
};

// Reads camel-case keys first and their snake-case forms when those are absent or null.
struct PosZReportModel : PosZReportEntity {
    static PosZReportModel fromJson(const Json &json);
    PosZReportEntity toEntity() const { return *this; }
    bool operator==(const PosZReportModel &) const = default;
};

// The tender details of a sale's "payment" object, read tolerantly; none unless `value` is a JSON
// object. Throws JsonReadError only for a split line whose "method" is not text.
std::optional<PosSalePaymentEntity> posSalePaymentFromJson(const Json &value);

} // namespace pos
