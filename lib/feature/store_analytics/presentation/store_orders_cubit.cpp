#include "feature/store_analytics/presentation/store_orders_cubit.h"

#include "core/state/detached.h"
#include "feature/store_analytics/presentation/analytics_cubits_impl.h"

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
    : AnalyticsCubit(StoreOrdersInitial{}), repository_(std::move(repository)),
      ticker_(ticker ? std::move(ticker) : std::make_unique<QtRefreshTicker>()) {}

StoreOrdersCubit::~StoreOrdersCubit() { ticker_->stop(); }

QCoro::Task<> StoreOrdersCubit::load(bool forceRefresh, QString period, SalesQueryType queryType, bool silent) {
    queryType_ = queryType;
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
    StoreOrdersState start = StoreOrdersLoading{period, priorStats, priorRecent, priorPending};
    if (silent && hasPrior)
        start = StoreOrdersLoaded{period, priorStats.value_or(OrderStatusStats{}),
                                  priorRecent.value_or(QList<RecentOrderItem>{}),
                                  priorPending.value_or(QList<PendingActionOrder>{}), true, QDateTime::currentDateTime()};
    using Answer = std::tuple<OrderStatusStats, QList<RecentOrderItem>, QList<PendingActionOrder>>;
    return announceAndRead(
        std::move(start),
        [repository = repository_, period, queryType, forceRefresh] {
            auto stats = repository->getOrderStats(period, queryType, forceRefresh);
            auto recent = repository->getRecentOrders(kRecentLimit, queryType, forceRefresh);
            auto pending = repository->getPendingActionOrders(forceRefresh);
            return allReads(std::move(stats), std::move(recent), std::move(pending));
        },
        [period](Answer answer) {
            auto &[stats, recent, pending] = answer;
            return StoreOrdersLoaded{period, std::move(stats), std::move(recent), std::move(pending), false,
                                     QDateTime::currentDateTime()};
        },
        [period, priorStats, priorRecent, priorPending](const AnalyticsFailure &why) {
            return StoreOrdersError{period, why.message, priorStats, priorRecent, priorPending, why.retryable};
        });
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
