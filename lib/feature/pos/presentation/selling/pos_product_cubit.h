#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/pos/presentation/selling/pos_product_state.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace pos {

class PosRepository;

// The product grid: pages of 20 by category and search text, the active promotions, and
// barcode scans. Only the newest list request counts: a page 1 or a further page answered for
// a list that a newer load replaced is dropped.
class PosProductCubit final : public Cubit<PosProductState> {
public:
    explicit PosProductCubit(std::shared_ptr<PosRepository> repository);

    // Page 1 for a category (none: all) and a search text (blank: none).
    QCoro::Task<> loadProducts(std::optional<QString> categoryId = std::nullopt,
                               std::optional<QString> query = std::nullopt);
    // Page 1 of the current category with the trimmed query.
    QCoro::Task<> searchProducts(QString query);
    // The next page, when there is one and none is being fetched; a failure is dropped silently.
    QCoro::Task<> loadMoreProducts();
    QCoro::Task<> refreshProducts();

    // The product of a scanned code when it is in stock, else none. Unknown codes give the
    // productNotFound state; any other failure gives the error state and is thrown on. A scan
    // answered after a newer scan started is dropped: it changes nothing and gives none.
    QCoro::Task<std::optional<PosProductEntity>> scanBarcode(QString code);
    void clearScanResult();

    static constexpr int kPageSize = 20;

private:
    std::shared_ptr<PosRepository> repository_;
    RequestGeneration lists_;
    RequestGeneration::Ticket listTicket_ = 0;  // of the load whose list the state shows
    RequestGeneration scans_;
};

} // namespace pos
