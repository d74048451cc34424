/*
 * Keeps the on-screen list of parked sales in step with the draft service. Each operation calls
 * the service, turns an exception into an error state and otherwise publishes a new list; failed
 * operations leave the previous drafts in the state. Saving and deleting wait for the service, so
 * they check again afterwards whether the cubit was closed and build the new list from the state
 * as it is then. parkLeftSale and takeLeftSale form a pair, linked by the parked id stored in the
 * preferences.
 */
#include "feature/pos/presentation/history/draft_sale_cubit.h"

#include "core/errors/error_message.h"
#include "core/platform/preferences.h"

#include <QDebug>

#include <algorithm>
#include <exception>

namespace pos {

namespace {
// The id is the parking time in milliseconds: 1700000000000 gives "draft_1700000000000".
QString draftId(qint64 ms) {
    return QStringLiteral("draft_") + QString::number(ms);
}
} // namespace

DraftSaleCubit::DraftSaleCubit(std::shared_ptr<PosDraftSaleService> service, Clock now)
    : Cubit(DraftSaleState{}), drafts(std::move(service)), now_(std::move(now)) {
    if (!now_) now_ = [] { return QDateTime::currentDateTime(); };
}

QCoro::Task<> DraftSaleCubit::loadDrafts(std::optional<QString> cashierId, std::optional<QString> terminalId) {
    if (isClosed()) co_return;
    auto self = keepAlive();
    emit(with(state(), [](auto &s) {
        s.status = DraftSaleStatus::loading;
        s.errorMessage.reset();
    }));
    std::optional<QString> failure;
    try {
        // Read before anything is published, so when the service throws, the drafts, cashier and
        // till of the previous load stay in the state.
        auto list = drafts->loadDrafts(cashierId, terminalId);
        emit(with(state(), [&](auto &s) {
            s.status = DraftSaleStatus::loaded;
            s.drafts = std::move(list);
            s.cashierId = cashierId;
            s.terminalId = terminalId;
        }));
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (failure) emit(with(state(), [&](auto &s) {
        s.status = DraftSaleStatus::error;
        s.errorMessage = failure;
    }));
}

// Searches within the cashier and till of the last successful load. " ab " looks for "ab" but is
// stored with its spaces; a blank query is passed on as no filter.
void DraftSaleCubit::search(const QString &query) {
    if (isClosed()) return;
    const QString trimmed = query.trimmed();
    try {
        auto list = drafts->loadDrafts(state().cashierId, state().terminalId,
                                       trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed));
        emit(with(state(), [&](auto &s) {
            s.status = DraftSaleStatus::loaded;
            s.drafts = std::move(list);
            s.searchQuery = query;
        }));
    } catch (...) {
        // errorMessage needs the exception being handled, so this state has to be built inside the
        // catch block.
        emit(with(state(), [](auto &s) {
            s.status = DraftSaleStatus::error;
            s.errorMessage = errorMessage(std::current_exception());
        }));
    }
}

// Gives a time whose id is free both in this cubit and in the service. With 1000 issued last and
// the clock at 1000, or set back to 900, it tries 1001; if draft_1001 is taken, it settles on
// 1002.
QDateTime DraftSaleCubit::freeParkingTime() {
    qint64 ms = now_().toMSecsSinceEpoch();
    if (ms <= lastIssuedMs_) ms = lastIssuedMs_ + 1;
    while (drafts->containsId(draftId(ms))) ++ms;
    // Recorded before the save has finished, so a second park started meanwhile gets a different
    // id even if the first is not yet stored.
    lastIssuedMs_ = ms;
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
}

QCoro::Task<QString> DraftSaleCubit::saveDraft(CartState cart, std::optional<QString> cashierId,
                                               std::optional<QString> cashierName, std::optional<QString> shiftId,
                                               std::optional<QString> terminalId, std::optional<QString> replacing,
                                               PosParkedCharge charge) {
    if (isClosed()) co_return QString();
    auto self = keepAlive();
    emit(with(state(), [](auto &s) {
        s.status = DraftSaleStatus::saving;
        s.errorMessage.reset();
    }));

    std::optional<QString> failure;
    PosDraftSaleModel draft;
    try {
        const auto &listed = state().drafts;
        // Without `replacing`, or when it names a sale that is not listed, nothing matches and the
        // sale is parked as a new one. The iterator points into the state's list, so no state may
        // be published before its last use below.
        const auto kept = std::find_if(listed.begin(), listed.end(),
                                       [&replacing](const PosDraftSaleModel &d) { return replacing && d.id == *replacing; });
        const QDateTime parkedAt = kept == listed.end() ? freeParkingTime() : now_();
        // A new id is made from the very time that freeParkingTime checked, so createdAt and the
        // id agree to the millisecond.
        draft.id = kept == listed.end() ? draftId(parkedAt.toMSecsSinceEpoch()) : kept->id;
        draft.createdAt = kept == listed.end() ? parkedAt : kept->createdAt;
        draft.updatedAt = parkedAt;
        draft.items = cart.items;
        draft.customer = cart.customer;
        draft.couponCode = cart.couponCode;
        draft.loyaltyPointsUsed = cart.loyaltyPointsUsed;
        draft.subtotal = cart.subtotal;
        draft.discountAmount = cart.discountAmount;
        draft.taxAmount = cart.taxAmount;
        draft.total = cart.total;
        draft.cashierId = std::move(cashierId);
        draft.cashierName = std::move(cashierName);
        draft.terminalId = std::move(terminalId);
        draft.shiftId = std::move(shiftId);
        draft.charge = std::move(charge);
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (!failure) {
        try {
            auto write = drafts->saveDraft(draft);
            co_await std::move(write);
        } catch (...) {
            failure = errorMessage(std::current_exception());
        }
    }
    // Closed during the wait: no state is published, but the caller still learns the id if the
    // write succeeded.
    if (isClosed()) co_return failure ? QString() : draft.id;
    if (failure) {
        emit(with(state(), [&](auto &s) {
            s.status = DraftSaleStatus::error;
            s.errorMessage = failure;
        }));
        co_return QString();
    }

    // The saved sale goes to the front and its older entry is dropped: parking B again in the list
    // A, B gives B, A.
    QList<PosDraftSaleModel> list{draft};
    for (const auto &existing : state().drafts)
        if (existing.id != draft.id) list.append(existing);
    emit(with(state(), [&](auto &s) {
        s.status = DraftSaleStatus::loaded;
        s.drafts = std::move(list);
        s.lastSavedDraftId = draft.id;
    }));
    co_return draft.id;
}

QCoro::Task<QString> DraftSaleCubit::parkLeftSale(CartState cart, Parker parker, PosParkedCharge charge,
                                                  std::shared_ptr<Preferences> preferences) {
    if (isClosed() || cart.items.isEmpty()) co_return QString();
    auto self = keepAlive();
    // Copied out first, because the cart is moved into saveDraft on the next line.
    const auto resumed = cart.parkedSaleId;
    auto saving = saveDraft(std::move(cart), std::move(parker.cashierId), std::move(parker.cashierName),
                            std::move(parker.shiftId), std::move(parker.terminalId), resumed, std::move(charge));
    const QString id = co_await std::move(saving);
    if (id.isEmpty()) {
        qWarning().noquote() << "[POS] The sale left in the cart could not be parked:"
                             << state().errorMessage.value_or(QString());
        co_return id;
    }
    // The sale is already parked here, so a failed preference costs only the later offer and the
    // id is still returned.
    if (preferences && !preferences->setString(QString::fromLatin1(kLeftSaleKey), id))
        qWarning() << "[POS] The parked sale left in the cart will not be offered back: the preference was not saved";
    co_return id;
}

std::optional<PosDraftSaleModel> DraftSaleCubit::takeLeftSale(Preferences &preferences, const CartState &cart) {
    const QString key = QString::fromLatin1(kLeftSaleKey);
    const auto id = preferences.getString(key);
    if (!id) return std::nullopt;
    // Resumed or deleted meanwhile from the list of parked sales: nothing to offer.
    if (!drafts->containsId(*id)) {
        preferences.remove(key);
        return std::nullopt;
    }
    // Another cashier's or till's sale waits for its own.
    const auto &listed = state().drafts;
    const auto left = std::find_if(listed.begin(), listed.end(), [&id](const PosDraftSaleModel &d) { return d.id == *id; });
    // The preference stays on this path, so a later call with an empty cart and the right list
    // loaded can still offer the sale.
    if (left == listed.end() || !cart.items.isEmpty()) return std::nullopt;
    // Removed before the sale is handed out, which makes the offer a single one.
    preferences.remove(key);
    return *left;
}

// The id is taken by value because it is needed again after the wait, when the caller's string may
// be gone.
QCoro::Task<> DraftSaleCubit::deleteDraft(QString id) {
    if (isClosed()) co_return;
    auto self = keepAlive();
    std::optional<QString> failure;
    try {
        auto removal = drafts->deleteDraft(id);
        co_await std::move(removal);
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed()) co_return;
    if (failure) {
        emit(with(state(), [&](auto &s) {
            s.status = DraftSaleStatus::error;
            s.errorMessage = failure;
        }));
        co_return;
    }
    // Filtered from the list as it stands after the wait, so sales parked in the meantime remain
    // in it.
    QList<PosDraftSaleModel> list;
    for (const auto &existing : state().drafts)
        if (existing.id != id) list.append(existing);
    emit(with(state(), [&](auto &s) {
        s.status = DraftSaleStatus::loaded;
        s.drafts = std::move(list);
    }));
}

} // namespace pos
