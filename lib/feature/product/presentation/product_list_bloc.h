#pragma once

#include "core/state/bloc.h"
#include "core/state/request_generation.h"
#include "core/widgets/refresh_clock.h"
#include "feature/product/domain/product_repository.h"
#include "feature/product/presentation/product_list_state.h"

#include <functional>
#include <memory>

namespace product {

// The product list behind "/products": pages of 20 with a fixed projection, a search that waits
// for a 300 ms pause, filters, the view mode and a search by photo. Only the newest list request
// changes the list: an answer that a newer load, refresh, filter, search or photo search replaced
// is dropped, and a further page joins only the list it was asked for.
class ProductListBloc final : public Bloc<ProductListEvent, ProductListState> {
public:
    static constexpr int kPageSize = 20;
    static constexpr int kSearchDelayMs = 300;
    static const QString kProjection;

    explicit ProductListBloc(std::shared_ptr<ProductRepository> repository,
                             std::shared_ptr<RefreshClock> clock = RefreshClock::system());
    ~ProductListBloc() override;

    // Cancels a pending search pause, then closes.
    void close() override;

    // The status a tab key filters by, as the API writes it; none for "all" or an unknown key.
    static std::optional<QString> statusFromTab(const QString &tabKey);

private:
    using Ticket = RequestGeneration::Ticket;
    using Change = std::function<void(ProductListState &, const QList<Product> &)>;
    using Failure = std::function<void(ProductListState &, const QString &)>;

    QCoro::Task<> onLoad(std::optional<Product> created);
    QCoro::Task<> onRefresh();
    QCoro::Task<> onLoadMore();
    QCoro::Task<> onSearchChanged(QString search);
    QCoro::Task<> onFiltersApplied(ProductListQuery query);
    QCoro::Task<> onSearchByImage(ImageFile file);
    QCoro::Task<> onClearImageSearch();

    ProductListQuery buildQuery(int page) const;
    QCoro::Task<QList<Product>> photoPage(int page) const;
    // Publishes what `done` or `failed` makes of one request's outcome while `ticket` is current;
    // false when the outcome was dropped.
    QCoro::Task<bool> settle(Ticket ticket, QCoro::Task<QList<Product>> request, Change done, Failure failed);
    QCoro::Task<> firstListPage(Ticket ticket, ProductListQuery query, bool endsOnlyWhenEmpty,
                                std::optional<Product> pinned = std::nullopt);
    void cancelSearchPause();

    std::shared_ptr<ProductRepository> repository_;
    std::shared_ptr<RefreshClock> clock_;
    RequestGeneration generation_;
    int searchPause_ = 0;
    int pagingRun_ = 0;
};

} // namespace product
