#pragma once

#include "core/state/cubit.h"
#include "feature/pos/data/pos_draft_sale_service.h"
#include "feature/pos/presentation/selling/cart_state.h"
#include "feature/pos/presentation/history/draft_sale_state.h"

#include <QDateTime>

class Preferences;

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace pos {

// Lists, searches, parks and deletes the parked sales of one selling screen. Nothing happens
// once it is closed.
class DraftSaleCubit final : public Cubit<DraftSaleState> {
public:
    using Clock = std::function<QDateTime()>;

    // `now` gives the local time of parking (the system clock when empty).
    explicit DraftSaleCubit(std::shared_ptr<PosDraftSaleService> drafts, Clock now = {});

    QCoro::Task<> loadDrafts(std::optional<QString> cashierId = std::nullopt,
                             std::optional<QString> terminalId = std::nullopt);
    // Filters the list of the loaded cashier and terminal; the state keeps the query as typed.
    void search(const QString &query);
    // Parks the cart (which stays as it is) with what is known of its charge, and gives the new
    // id, or "" on failure. Every park gets an id of its own, also when two fall in the same
    // millisecond; a sale of the list named by `replacing` (one resumed and parked again) keeps
    // its id and creation time instead.
    QCoro::Task<QString> saveDraft(CartState cart, std::optional<QString> cashierId,
                                   std::optional<QString> cashierName, std::optional<QString> shiftId,
                                   std::optional<QString> terminalId, std::optional<QString> replacing = std::nullopt,
                                   PosParkedCharge charge = {});

    // Who parks a sale, on which shift and till.
    struct Parker {
        std::optional<QString> cashierId;
        std::optional<QString> cashierName;
        std::optional<QString> shiftId;
        std::optional<QString> terminalId;
    };
    // The preference naming the parked sale that was left in the cart, until it is offered back.
    static constexpr const char *kLeftSaleKey = "pos_left_sale_id";
    // The sale left in the cart when the counter goes, parked as the cashier parks one (a resumed
    // sale under its own id) with its charge, and named in `preferences` to be offered back. Gives
    // the parked id, or "" when it could not be parked (the state says why).
    QCoro::Task<QString> parkLeftSale(CartState cart, Parker parker, PosParkedCharge charge,
                                      std::shared_ptr<Preferences> preferences);
    // The sale left the last time, once, for an empty cart of the cashier and till whose list is
    // loaded; the preference goes once that sale is offered, resumed or deleted meanwhile.
    std::optional<PosDraftSaleModel> takeLeftSale(Preferences &preferences, const CartState &cart);
    QCoro::Task<> deleteDraft(QString id);

    const std::shared_ptr<PosDraftSaleService> drafts;

private:
    // The parking time, moved on by a millisecond while its id is taken.
    QDateTime freeParkingTime();

    Clock now_;
    qint64 lastIssuedMs_ = -1;
};

} // namespace pos
