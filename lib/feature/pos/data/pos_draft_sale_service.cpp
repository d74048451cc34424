/*
 * Keeps parked sales as JSON texts in a box and lists them filtered and sorted. `readAll` is the
 * shared path: it turns each box entry into either a draft or a failure text, from which
 * `loadDrafts` takes the readable ones and `unreadableDrafts` the rest. Nothing is cached, so each
 * listing reads and parses the box again and sees what another window has written.
 */
#include "feature/pos/data/pos_draft_sale_service.h"

#include "core/errors/app_exception.h"
#include "core/utils/money_formatter.h"
#include "feature/pos/data/pos_draft_sale_json.h"

#include <QDebug>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

namespace pos {

namespace {

// Expects `query` already in lower case and not empty, since just the stored texts are lowered
// here.
bool matches(const PosDraftSaleModel &draft, const QString &query) {
    if (draft.customer && draft.customer->name.toLower().contains(query)) return true;
    if (draft.notes && draft.notes->toLower().contains(query)) return true;
    // Plain two-decimal text: what a cashier types when looking for an amount.
    return MoneyFormatter::formatNumber(draft.total, 2).remove(QLatin1Char(',')).contains(query);
}

} // namespace

PosDraftSaleService::PosDraftSaleService(std::shared_ptr<TextBox> textBox) : box(std::move(textBox)) {
    // Tests the member, because the parameter has been moved from. The other methods use `box`
    // without a check and rely on this one.
    if (!box) throw std::invalid_argument("PosDraftSaleService needs the box \"pos_drafts\"");
}

QList<PosDraftSaleService::Entry> PosDraftSaleService::readAll() const {
    QList<Entry> entries;
    const QStringList keys = box->keys();
    for (const QString &key : keys) {
        const auto text = box->get(key);
        if (!text) continue; // removed meanwhile by the other window
        // Starts with neither draft nor failure; exactly one of the two outcomes is filled in
        // below, and an empty `draft` marks the entry as unreadable.
        Entry entry{key, std::nullopt, {}};
        // Parsed apart first: a parser message may quote the stored text, which must not reach the log.
        const auto parsed = json::tryParse(text->toUtf8());
        if (!parsed) {
            entry.failure = QStringLiteral("not JSON");
        } else {
            try {
                entry.draft = posDraftSaleFromJson(*parsed);
            } catch (const JsonReadError &e) {
                entry.failure = e.message;
            }
        }
        entries.append(std::move(entry));
    }
    return entries;
}

QList<PosDraftSaleModel> PosDraftSaleService::loadDrafts(std::optional<QString> cashierId,
                                                         std::optional<QString> terminalId,
                                                         std::optional<QString> searchQuery) const {
    const QString query = searchQuery ? searchQuery->toLower() : QString();
    QList<PosDraftSaleModel> drafts;
    for (auto &entry : readAll()) {
        if (!entry.draft) {
            qWarning().noquote() << "[PosDraftSaleService] parked sale" << entry.id
                                 << "cannot be read and stays in the box:" << entry.failure;
            continue;
        }
        const PosDraftSaleModel &draft = *entry.draft;
        // An empty id filters nothing, the same as an id not given.
        if (cashierId && !cashierId->isEmpty() && draft.cashierId != *cashierId) continue;
        if (terminalId && !terminalId->isEmpty() && draft.terminalId != *terminalId) continue;
        if (!query.isEmpty() && !matches(draft, query)) continue;
        // Moves out of the entry that `draft` refers to, so `draft` must not be used after this
        // line.
        drafts.append(std::move(*entry.draft));
    }
    // Newest first; ids (which carry the parking time) settle equal times.
    std::stable_sort(drafts.begin(), drafts.end(), [](const PosDraftSaleModel &a, const PosDraftSaleModel &b) {
        if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
        return a.id > b.id;
    });
    return drafts;
}

QList<UnreadableDraft> PosDraftSaleService::unreadableDrafts() const {
    QList<UnreadableDraft> out;
    for (const auto &entry : readAll())
        if (!entry.draft) out.append({entry.id, entry.failure});
    return out;
}

// Looks at the key without parsing, so an id taken by an unreadable entry is reported as taken and
// need not be overwritten by accident.
bool PosDraftSaleService::containsId(const QString &id) const {
    return box->get(id).has_value();
}

// The draft comes by value because a coroutine may outlive its caller's arguments. A QCoro task
// starts at once, so the entry is written before the call returns; an exception from the box is
// held in the task until it is awaited.
QCoro::Task<> PosDraftSaleService::saveDraft(PosDraftSaleModel draft) {
    box->put(draft.id, toJsonString(draft));
    co_return;
}

QCoro::Task<> PosDraftSaleService::deleteDraft(QString id) {
    box->remove(id);
    co_return;
}

} // namespace pos
