#pragma once

#include "feature/store_analytics/presentation/analytics_cubits.h"
#include "feature/store_analytics/presentation/store_orders_state.h"

#include <chrono>
#include <functional>
#include <memory>

namespace store_analytics {

// What drives the orders holder's automatic refresh; a QTimer unless a test supplies its own.
class RefreshTicker {
public:
    virtual ~RefreshTicker() = default;
    // Restarts: the first tick comes one interval after the call.
    virtual void start(std::chrono::milliseconds interval, std::function<void()> onTick) = 0;
    virtual void stop() = 0;
};

// Order counts by status, the ten latest orders and the orders waiting for the seller. After
// startAutoRefresh() it reloads itself every 30 s, forced and silent (the data stays on screen).
class StoreOrdersCubit final : public AnalyticsCubit<StoreOrdersState> {
public:
    static constexpr std::chrono::seconds kRefreshInterval{30};
    static constexpr int kRecentLimit = 10;

    explicit StoreOrdersCubit(std::shared_ptr<StoreAnalyticsRepository> repository,
                              std::unique_ptr<RefreshTicker> ticker = nullptr);
    ~StoreOrdersCubit() override;

    SalesQueryType queryType() const { return queryType_; }

    QCoro::Task<> load(bool forceRefresh = false, QString period = QStringLiteral("today"),
                       SalesQueryType queryType = SalesQueryType::all, bool silent = false);
    // A forced, silent load of `period` for the recorded channel.
    QCoro::Task<> refresh(QString period);
    void startAutoRefresh();
    void close() override;

private:
    void tick();

    std::shared_ptr<StoreAnalyticsRepository> repository_;
    std::unique_ptr<RefreshTicker> ticker_;
    SalesQueryType queryType_ = SalesQueryType::all;
};

} // namespace store_analytics
