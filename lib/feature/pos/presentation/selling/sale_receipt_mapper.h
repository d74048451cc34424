#pragma once

#include "core/utils/json.h"
#include "feature/pos/domain/entities/currency_settings_entity.h"
#include "feature/pos/domain/entities/pos_sale_records.h"
#include "feature/pos/printing/receipt_data.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace pos {

// One line of a sale's detail sheet.
struct SaleDetailsLine {
    qint64 quantity = 1;
    QString name;
    std::optional<QString> options;  // the variant's option values, ", " between them
    double amount = 0.0;

    bool operator==(const SaleDetailsLine &) const = default;
};

// What the detail sheet of a listed sale shows from its receipt payload.
struct SaleDetailsContent {
    QList<QPair<QString, QString>> paymentRows;
    QList<SaleDetailsLine> lines;
    double subtotal = 0.0;
    double discount = 0.0;

    bool operator==(const SaleDetailsContent &) const = default;
};

// Both read a receipt payload in any of its shapes (with or without the "data" wrapper, with or
// without a "sale" map, lines under "lines" or under the sale's "items"); `entry` is the listed
// sale, for what the payload leaves out. A field of an unexpected JSON type throws JsonReadError.
ReceiptData receiptFromSalePayload(const Json &payload, const PosSaleEntity &entry,
                                   const CurrencySettingsEntity &settings);
SaleDetailsContent saleDetailsFromPayload(const Json &payload, const PosSaleEntity &entry);

} // namespace pos
