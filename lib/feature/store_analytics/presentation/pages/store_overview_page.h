#pragma once

#include "feature/store_analytics/domain/sales_query_type.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <memory>

class EasyRefreshController;
class EasyRefresher;
class QComboBox;
class QPushButton;
class QScrollArea;

namespace store_analytics {

class AnalyticsAccessGate;
class StoreAnalyticsRepository;
class StoreSummaryCubit;
class StoreRevenueCubit;
class StoreBreakdownCubit;
class StoreProfitLossCubit;
class StoreOrdersCubit;
class StoreCustomersCubit;
class StoreStockLevelCubit;

namespace overview_detail {
class SectionError;
class SummaryPanel;
} // namespace overview_detail

// The seller's home page: the period bar and channel choice pinned under the header, and one
// panel per analytics holder, in one column or two by the window's width. It creates its seven
// holders over the shared repository (loading today for every channel once the user's rights give
// the figures, else saying why in their place) and closes them when it goes; only a real change of
// selection reloads, from the cache while fresh; pulling forces.
class StoreOverviewPage final : public QWidget {
    Q_OBJECT
public:
    // Window widths from which the panels sit in two columns and the margins and cards widen.
    static constexpr int kTwoColumnWidth = 900;
    // The header shrinks from its expanded to its collapsed height as the page scrolls, then stays.
    static constexpr int kHeaderExpanded = 130, kHeaderCollapsed = 56, kPeriodBarHeight = 60;

    // Without a repository, the one the application registered.
    explicit StoreOverviewPage(QWidget *parent = nullptr, std::shared_ptr<StoreAnalyticsRepository> repository = {});
    ~StoreOverviewPage() override;

    // What the page shows when building its view throws: the error's text and a retry that puts a
    // fresh overview page in place of the current route.
    static QWidget *fallbackPage(QWidget *parent, const std::exception_ptr &error,
                                 std::shared_ptr<StoreAnalyticsRepository> repository);

    QString selectedPeriod() const { return period_; }
    SalesQueryType selectedQueryType() const { return queryType_; }
    void changePeriod(const QString &period);
    void changeQueryType(SalesQueryType queryType);
    // What a pull or the refresh control does: every panel forced, stock levels included.
    void refreshAll();

    int columnCount() const { return columns_; }
    int sideMargin() const;
    // The summary panel while the summary is loaded, else null.
    overview_detail::SummaryPanel *summaryPanel() const;
    StoreSummaryCubit *summaryHolder() const { return summary_.get(); }
    StoreOrdersCubit *ordersHolder() const { return orders_.get(); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildView(QWidget *host);
    QWidget *buildHeader(QWidget *view);
    QWidget *buildPeriodBar(QWidget *view);
    void buildSections();
    void arrange();
    void loadAll(bool forceRefresh);
    void redrawPeriodBar();
    void showRefusal();
    int windowWidth() const;

    std::shared_ptr<StoreAnalyticsRepository> repository_;
    std::shared_ptr<AnalyticsAccessGate> gate_;
    std::shared_ptr<StoreSummaryCubit> summary_;
    std::shared_ptr<StoreRevenueCubit> revenue_;
    std::shared_ptr<StoreBreakdownCubit> breakdown_;
    std::shared_ptr<StoreProfitLossCubit> profitLoss_;
    std::shared_ptr<StoreOrdersCubit> orders_;
    std::shared_ptr<StoreCustomersCubit> customers_;
    std::shared_ptr<StoreStockLevelCubit> stock_;

    QString period_ = QStringLiteral("today");
    SalesQueryType queryType_ = SalesQueryType::all;
    QList<QPushButton *> segments_;
    QComboBox *channel_ = nullptr;
    EasyRefreshController *refreshController_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *sections_ = nullptr;
    QPointer<QWidget> summaryPanel_;
    overview_detail::SectionError *refusedNotice_ = nullptr;
    QWidget *summarySection_ = nullptr, *pendingSection_ = nullptr, *stockSection_ = nullptr,
            *customersSection_ = nullptr, *revenueSection_ = nullptr, *breakdownSection_ = nullptr,
            *profitLossSection_ = nullptr, *ordersSection_ = nullptr;
    int columns_ = 0;
    int margin_ = -1;
};

} // namespace store_analytics
