#pragma once

#include "core/services/box_store.h"
#include "feature/pos/domain/models/pos_draft_sale_model.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace pos {

// A box entry that could not be read as a parked sale; it stays in the box untouched.
struct UnreadableDraft {
    QString id;     // the box key
    QString reason; // names the field at fault, never the stored content
    bool operator==(const UnreadableDraft &) const = default;
};

// The parked sales of the box "pos_drafts": key = the sale's id, value = its JSON text.
class PosDraftSaleService {
public:
    explicit PosDraftSaleService(std::shared_ptr<TextBox> box);

    // The readable sales of that cashier and terminal (each filter only when given and not
    // empty), matching the search in the customer's name, the notes or the total ("12.50"),
    // newest first. Entries that cannot be read are left out and logged, one line each.
    QList<PosDraftSaleModel> loadDrafts(std::optional<QString> cashierId = std::nullopt,
                                        std::optional<QString> terminalId = std::nullopt,
                                        std::optional<QString> searchQuery = std::nullopt) const;
    // Every entry that the last reads would leave out, with why.
    QList<UnreadableDraft> unreadableDrafts() const;
    // Whether the box holds an entry under `id`, readable or not.
    bool containsId(const QString &id) const;

    // Writes the sale under its id, replacing one with the same id. Box failures throw.
    QCoro::Task<> saveDraft(PosDraftSaleModel draft);
    QCoro::Task<> deleteDraft(QString id);

    const std::shared_ptr<TextBox> box;

private:
    struct Entry {
        QString id;
        std::optional<PosDraftSaleModel> draft;
        QString failure;
    };
    QList<Entry> readAll() const;
};

} // namespace pos
