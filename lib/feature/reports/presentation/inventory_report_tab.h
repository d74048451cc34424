#pragma once

#include "feature/reports/presentation/report_states.h"

#include <QLabel>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class EasyRefreshController;
class EasyRefresher;
class QAbstractButton;
class QCheckBox;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QVariantAnimation;

namespace reports {

class InventoryReportCubit;
class ReportBottomBar;
class ReportSummaryChip;

// A rounded pill: red "low" for a low-stock record, else green "OK".
class ReportLowStockBadge final : public QLabel {
    Q_OBJECT
public:
    explicit ReportLowStockBadge(bool lowStock, QWidget *parent = nullptr);
    bool isLowStock() const { return lowStock_; }

private:
    bool lowStock_;
};

// The stock records of the store, a page at a time, optionally only those low on stock, with a
// summary strip, the list footer and the export. It owns no data: it drives the page's holder.
class InventoryReportTab final : public QWidget {
    Q_OBJECT
public:
    enum class Content { loading, error, empty, table };
    static constexpr int kFilterAnimationMs = 250;

    explicit InventoryReportTab(std::shared_ptr<InventoryReportCubit> cubit, QWidget *parent = nullptr);
    ~InventoryReportTab() override;

    // The filter panel's header toggles the panel.
    void toggleFilters();
    bool filtersExpanded() const { return expanded_; }
    // Apply: the switch's position as the filter, from page 1.
    void applyFilter();
    // Clear: the switch off, then the default load.
    void clearFilter();
    // The next page, for the frame and the bar.
    QCoro::Task<> loadMore();
    // The frame's reload of the first page.
    QCoro::Task<> refresh();
    void openExport();

    Content content() const;
    QAbstractButton *filterHeader() const { return header_; }
    QWidget *filterBody() const { return body_; }
    QCheckBox *lowStockSwitch() const { return switch_; }
    QPushButton *applyButton() const { return apply_; }
    QPushButton *clearButton() const { return clear_; }
    QWidget *summaryStrip() const { return strip_; }
    ReportSummaryChip *skuChip() const { return skus_; }
    ReportSummaryChip *quantityChip() const { return quantity_; }
    ReportSummaryChip *lowChip() const { return low_; }
    QTableWidget *table() const { return table_; }
    EasyRefresher *refresher() const { return refresher_; }
    EasyRefreshController *refreshController() const { return controller_; }
    ReportBottomBar *bottomBar() const { return bar_; }
    QLabel *errorMessageLabel() const { return errorMessage_; }
    QPushButton *retryButton() const { return retry_; }

private:
    QWidget *buildFilterPanel();
    QWidget *buildSummaryStrip();
    QWidget *buildContent();
    void render(const InventoryReportState &state, bool rowsChanged);
    // The success or error message of a new state.
    void announce(const InventoryReportState &state);
    void fillTable(const QList<InventoryReportRecord> &records);
    void retranslate();

    std::shared_ptr<InventoryReportCubit> cubit_;
    EasyRefreshController *controller_ = nullptr;
    bool expanded_ = true;

    QAbstractButton *header_ = nullptr;
    QLabel *chevron_ = nullptr;
    QWidget *body_ = nullptr;
    QVariantAnimation *bodyAnimation_ = nullptr;
    QCheckBox *switch_ = nullptr;
    QPushButton *apply_ = nullptr;
    QPushButton *clear_ = nullptr;
    QWidget *strip_ = nullptr;
    ReportSummaryChip *skus_ = nullptr;
    ReportSummaryChip *quantity_ = nullptr;
    ReportSummaryChip *low_ = nullptr;
    QStackedWidget *stack_ = nullptr;
    QWidget *loadingPage_ = nullptr;
    QWidget *errorPage_ = nullptr;
    QLabel *errorMessage_ = nullptr;
    QPushButton *retry_ = nullptr;
    QWidget *emptyPage_ = nullptr;
    QTableWidget *table_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
    ReportBottomBar *bar_ = nullptr;
};

} // namespace reports
