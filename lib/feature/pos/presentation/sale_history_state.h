#pragma once

#include "feature/pos/domain/entities/pos_sale_records.h"
#include "feature/pos/presentation/cart_state.h"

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

    struct Changes {
        std::optional<SaleHistoryStatus> status{};
        std::optional<QList<PosSaleEntity>> sales{};
        Nullable<QString> errorMessage{};
        Nullable<QString> actionError{};
        Nullable<QString> printingId{};
        std::optional<QDateTime> selectedDate{};
    };
    SaleHistoryState copyWith(Changes changes) const {
        SaleHistoryState next;
        next.status = changes.status.value_or(status);
        next.sales = changes.sales.value_or(sales);
        next.errorMessage = changes.errorMessage.apply(errorMessage);
        next.actionError = changes.actionError.apply(actionError);
        next.printingId = changes.printingId.apply(printingId);
        next.selectedDate = changes.selectedDate ? changes.selectedDate : selectedDate;
        return next;
    }

    bool operator==(const SaleHistoryState &) const = default;
};

} // namespace pos
