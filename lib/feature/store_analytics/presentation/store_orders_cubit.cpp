#include "feature/store_analytics/presentation/store_orders_cubit.h"

#include "core/state/detached.h"
#include "feature/store_analytics/presentation/analytics_failure_text.h"
#include "feature/store_analytics/presentation/analytics_reads.h"

#include <QDateTime>
#include <QTimer>

namespace store_analytics {

namespace {

class QtRefreshTicker final : public RefreshTicker {
public:
    void start(std::chrono::milliseconds interval, std::function<void()> onTick) override {
        timer_.stop();
        QObject::disconnect(&timer_, nullptr, nullptr, nullptr);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(onTick));
        timer_.start(interval);
    }
    void stop() override { timer_.stop(); }

private:
    QTimer timer_;
};

} // namespace

StoreOrdersCubit::StoreOrdersCubit(std::shared_ptr<StoreAnalyticsRepository> repository,
                                   std::unique_ptr<RefreshTicker> ticker)
    : Cubit(StoreOrdersInitial{}), repository_(std::move(repository)),
      ticker_(ticker ? std::move(ticker) : std::make_unique<QtRefreshTicker>()) {}

StoreOrdersCubit::~StoreOrdersCubit() { ticker_->stop(); }

QCoro::Task<> StoreOrdersCubit::load(bool forceRefresh, QString period, SalesQueryType queryType, bool silent) {
    auto self = keepAlive();
    auto repository = repository_;
    queryType_ = queryType;
    const auto ticket = generation_.next();
    std::optional<OrderStatusStats> priorStats;
    std::optional<QList<RecentOrderItem>> priorRecent;
    std::optional<QList<PendingActionOrder>> priorPending;
    bool hasPrior = true;
    std::visit(
        [&](const auto &s) {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, StoreOrdersInitial>) {
                hasPrior = false;
            } else if constexpr (std::is_same_v<S, StoreOrdersLoaded>) {
                priorStats = s.stats;
                priorRecent = s.recentOrders;
                priorPending = s.pendingOrders;
            } else {
                priorStats = s.stats;
                priorRecent = s.recentOrders;
                priorPending = s.pendingOrders;
            }
        },
        state());
    if (silent && hasPrior)
        emit(StoreOrdersLoaded{period, priorStats.value_or(OrderStatusStats{}), priorRecent.value_or(QList<RecentOrderItem>{}),
                               priorPending.value_or(QList<PendingActionOrder>{}), true,
                               QDateTime::currentDateTime()});
    else
        emit(StoreOrdersLoading{period, priorStats, priorRecent, priorPending});

    std::exception_ptr failure;
    try {
        auto stats = repository->getOrderStats(period, queryType, forceRefresh);
        auto recent = repository->getRecentOrders(kRecentLimit, queryType, forceRefresh);
        auto pending = repository->getPendingActionOrders(forceRefresh);
        auto all = allReads(std::move(stats), std::move(recent), std::move(pending));
        auto [s, r, p] = co_await std::move(all);
        if (isClosed() || !generation_.isCurrent(ticket)) co_return;
        emit(StoreOrdersLoaded{period, s, r, p, false, QDateTime::currentDateTime()});
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (isClosed() || !generation_.isCurrent(ticket)) co_return;
    const auto why = analyticsFailure(failure);
    emit(StoreOrdersError{period, why.message, priorStats, priorRecent, priorPending, why.retryable});
}

QCoro::Task<> StoreOrdersCubit::refresh(QString period) { return load(true, std::move(period), queryType_, true); }

void StoreOrdersCubit::startAutoRefresh() {
    ticker_->start(kRefreshInterval, [this] { tick(); });
}

void StoreOrdersCubit::tick() {
    if (isClosed()) return;
    detached(refresh(periodOf(state())), "[StoreOrdersCubit]");
}

void StoreOrdersCubit::close() {
    ticker_->stop();
    Cubit::close();
}

} // namespace store_analytics
