/*
 * Holds one immutable-style snapshot of the parked-sale list: its status, the drafts, the last
 * error and the filters in force. A new snapshot comes from copyWith, which starts from the
 * current values and applies only the given changes, leaving the current one untouched.
 */
#pragma once

#include "feature/pos/domain/models/pos_draft_sale_model.h"
#include "feature/pos/presentation/cart_state.h"

#include <QList>
#include <QString>

#include <optional>

namespace pos {

enum class DraftSaleStatus { initial, loading, loaded, saving, error };

// The parked-sale list of the selling screen.
struct DraftSaleState {
    DraftSaleStatus status = DraftSaleStatus::initial;
    QList<PosDraftSaleModel> drafts;
    std::optional<QString> errorMessage;
    std::optional<QString> lastSavedDraftId;
    // Cashier and till of the last load that succeeded; searching and retrying use them again.
    std::optional<QString> cashierId;
    std::optional<QString> terminalId;
    QString searchQuery;

    qsizetype count() const { return drafts.size(); }

    // An empty plain optional keeps the current value. Fields that may themselves be empty use
    // Nullable, whose apply() is given the current value to decide from.
    struct Changes {
        std::optional<QList<PosDraftSaleModel>> drafts{};
        Nullable<QString> errorMessage{};
        Nullable<QString> lastSavedDraftId{};
        Nullable<QString> cashierId{};
        Nullable<QString> terminalId{};
        std::optional<QString> searchQuery{};
    };
    DraftSaleState copyWith(DraftSaleStatus nextStatus) const { return copyWith(nextStatus, Changes{}); }
    DraftSaleState copyWith(DraftSaleStatus nextStatus, Changes changes) const {
        DraftSaleState next;
        next.status = nextStatus;
        next.drafts = changes.drafts ? std::move(*changes.drafts) : drafts;
        next.errorMessage = changes.errorMessage.apply(errorMessage);
        next.lastSavedDraftId = changes.lastSavedDraftId.apply(lastSavedDraftId);
        next.cashierId = changes.cashierId.apply(cashierId);
        next.terminalId = changes.terminalId.apply(terminalId);
        next.searchQuery = changes.searchQuery ? std::move(*changes.searchQuery) : searchQuery;
        return next;
    }

    bool operator==(const DraftSaleState &) const = default;
};

} // namespace pos
