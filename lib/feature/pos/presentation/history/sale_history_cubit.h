#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "core/utils/json.h"
#include "feature/pos/presentation/history/sale_history_state.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace pos {

class PosRepository;

// The sale history screen: one day's sales, receipt data for a reprint, refunds. Only the
// newest day asked for fills the list; a refund that ends after a reload changes the list that
// is shown, never the one it started on.
class SaleHistoryCubit final : public Cubit<SaleHistoryState> {
public:
    explicit SaleHistoryCubit(std::shared_ptr<PosRepository> repository);

    // The given day, else the selected one, else today.
    QCoro::Task<> loadSales(std::optional<QDateTime> date = std::nullopt);
    // The sale's receipt when the server answers a JSON object; none otherwise or on failure.
    QCoro::Task<std::optional<Json>> fetchReceiptData(QString saleId);
    // `items` go to the server unchanged; the refunded sale leaves the list.
    QCoro::Task<> refundSale(QString saleId, QList<Json> items, QString method, QString reason);

    // The zone a day is asked in: the date's own zone, the machine's for a local date (its IANA
    // name, else its offset on that day).
    static QString timeZoneOf(const QDateTime &day);

private:
    std::shared_ptr<PosRepository> repository_;
    RequestGeneration loads_;
    RequestGeneration::Ticket listTicket_ = 0;
};

} // namespace pos
