/*
 * Holds the parked sales as one comparable value: the list, the search text, the owner ids and the
 * outcome of the last action sit beside the status.
 */
#pragma once

#include "feature/pos/domain/models/pos_draft_sale_model.h"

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
    std::optional<QString> cashierId;
    std::optional<QString> terminalId;
    QString searchQuery;

    qsizetype count() const { return drafts.size(); }

    // Compares member by member, drafts included, so PosDraftSaleModel needs its own equality.
    bool operator==(const DraftSaleState &) const = default;
};

} // namespace pos
