#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "core/utils/json_value.h"
#include "feature/promotion/presentation/flash_sale_state.h"

#include <QList>
#include <QPair>

#include <qcoro/qcorotask.h>

#include <memory>

namespace promotion {

class PromotionRepository;

// The sales of one status group, in list order: "Scheduled", "Active" or "Ended".
using FlashSaleGroups = QList<QPair<QString, QList<FlashSale>>>;

// The flash-sales section: pages of twenty, the accumulated list and every flash-sale action. No
// operation fails toward the caller: failures become error states. A newer load drops an older
// one's answer, a further page is added only to the list it was asked for, and a closed holder
// ignores answers that arrive late.
class FlashSaleCubit final : public Cubit<FlashSaleState> {
public:
    static constexpr int kPageSize = 20;

    explicit FlashSaleCubit(std::shared_ptr<PromotionRepository> repository);

    // true when the page was loaded (or its answer was overtaken), false after a failure. Without
    // `refresh` it reloads the current page only.
    QCoro::Task<bool> loadFlashSales(bool refresh = false);
    // true when it loaded a page, found the end or had nothing to do; false after a failure.
    QCoro::Task<bool> loadMoreFlashSales();
    QCoro::Task<bool> refreshFlashSales();
    // The tab's retry after an error: from page 1, so a list of several pages is not replaced by
    // its last page alone.
    QCoro::Task<bool> retryFlashSales();
    // Exactly three entries in this order: "Scheduled", "Active", "Ended" (ended and cancelled).
    FlashSaleGroups getSalesByStatus(const QList<FlashSale> &sales) const;

    QCoro::Task<> createFlashSale(JsonValue body);
    QCoro::Task<> updateFlashSale(QString flashSaleId, JsonValue body);
    QCoro::Task<> stopFlashSale(QString flashSaleId);
    QCoro::Task<> boostFlashSale(QString flashSaleId, int days, int priority);
    QCoro::Task<> deleteFlashSale(QString flashSaleId);

    // The accumulated sales, read by the page's statistics row.
    const QList<FlashSale> &sales() const { return sales_; }
    int currentPage() const { return page_; }
    bool hasMore() const { return hasMore_; }
    bool isLoadingMore() const { return loadingMore_; }

private:
    enum class Action { create, update, stop, boost, remove };
    // One guarded sequence: submitting, the call, the state after it, then a refresh.
    QCoro::Task<> runAction(Action action, QString flashSaleId, JsonValue body, int days, int priority);

    std::shared_ptr<PromotionRepository> repository_;
    int page_ = 1;
    bool hasMore_ = true;
    bool loadingMore_ = false;
    QList<FlashSale> sales_;
    RequestGeneration loads_;        // every first-page or same-page load
    RequestGeneration listVersion_;  // every replacement of the accumulated list
    RequestGeneration mores_;        // every further-page load
};

} // namespace promotion
