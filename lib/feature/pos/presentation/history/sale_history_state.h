#pragma once

#include "feature/pos/domain/entities/pos_sale_records.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace pos {

enum class SaleHistoryStatus { initial, loading, loaded, error, actioning };

// The sales of one day at the counter, with the reprint and refund in progress.
struct SaleHistoryState {
    SaleHistoryStatus status = SaleHistoryStatus::initial;
    QList<PosSaleEntity> sales;
    std::optional<QString> errorMessage;  // loading the list failed
    std::optional<QString> actionError;   // a refund or a receipt fetch failed
    std::optional<QString> printingId;    // the sale whose receipt data is being fetched
    std::optional<QDateTime> selectedDate;

    bool operator==(const SaleHistoryState &) const = default;
};

} // namespace pos
