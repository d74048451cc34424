#pragma once

#include "feature/reports/presentation/report_states.h"
#include "shared/date_range.h"

#include <QColor>
#include <QLabel>
#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class EasyRefreshController;
class EasyRefresher;
class QAbstractButton;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QVariantAnimation;

namespace reports {

class InventoryTransactionsCubit;
class ReportBottomBar;
class ReportSummaryChip;

// A rounded pill with the movement type upper-cased: IN green, OUT red, TRANSFER orange,
// ADJUST purple, anything else grey.
class ReportTransactionTypeBadge final : public QLabel {
    Q_OBJECT
public:
    explicit ReportTransactionTypeBadge(const QString &type, QWidget *parent = nullptr);
    QColor fillColor() const { return fill_; }
    QColor inkColor() const { return ink_; }

private:
    QColor fill_;
    QColor ink_;
};

// The date of a movement as the table shows it: its local day "dd MMM yyyy" in the interface
// language; a bare calendar day stays that day; text that does not parse is shown unchanged.
QString transactionDateText(const QString &date);

// The stock movements of the store, a page at a time, narrowed by type and days, with a summary
// strip, the list footer and the export. It owns no data: it drives the page's holder.
class InventoryTransactionsTab final : public QWidget {
    Q_OBJECT
public:
    enum class Content { loading, error, empty, table };
    static constexpr int kFilterAnimationMs = 250;

    explicit InventoryTransactionsTab(std::shared_ptr<InventoryTransactionsCubit> cubit, QWidget *parent = nullptr);
    ~InventoryTransactionsTab() override;

    void toggleFilters();
    bool filtersExpanded() const { return expanded_; }
    // A chip's tap: the type only, nothing loads.
    void chooseType(std::optional<InventoryTransactionType> type);
    std::optional<InventoryTransactionType> selectedType() const { return type_; }
    std::optional<DateRange> selectedRange() const { return range_; }
    // The range picker from 1 January 2020 to today; cancelling keeps the range.
    QCoro::Task<> pickDateRange();
    // Apply: the chosen type and days as the filter, from page 1.
    void applyFilter();
    // Clear: all types and all days, then the default load.
    void clearFilter();
    // The next page, for the frame and the bar.
    QCoro::Task<> loadMore();
    // The frame's reload of the first page.
    QCoro::Task<> refresh();
    void openExport();

    Content content() const;
    QAbstractButton *filterHeader() const { return header_; }
    QWidget *filterBody() const { return body_; }
    // In chip order: all, IN, OUT, TRANSFER, ADJUST.
    const QList<QPushButton *> &typeChips() const { return chips_; }
    QPushButton *rangeButton() const { return rangeButton_; }
    QPushButton *applyButton() const { return apply_; }
    QPushButton *clearButton() const { return clear_; }
    QWidget *summaryStrip() const { return strip_; }
    ReportSummaryChip *totalChip() const { return totalChip_; }
    ReportSummaryChip *inChip() const { return inChip_; }
    ReportSummaryChip *outChip() const { return outChip_; }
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
    void render(const InventoryTransactionsState &state, bool rowsChanged);
    void renderFilterControls();
    void announce(const InventoryTransactionsState &state);
    void fillTable(const QList<InventoryTransactionRecord> &records);
    void retranslate();

    std::shared_ptr<InventoryTransactionsCubit> cubit_;
    EasyRefreshController *controller_ = nullptr;
    bool expanded_ = true;
    std::optional<InventoryTransactionType> type_;
    std::optional<DateRange> range_;

    QAbstractButton *header_ = nullptr;
    QLabel *chevron_ = nullptr;
    QWidget *body_ = nullptr;
    QVariantAnimation *bodyAnimation_ = nullptr;
    QList<QPushButton *> chips_;
    QPushButton *rangeButton_ = nullptr;
    QPushButton *apply_ = nullptr;
    QPushButton *clear_ = nullptr;
    QWidget *strip_ = nullptr;
    ReportSummaryChip *totalChip_ = nullptr;
    ReportSummaryChip *inChip_ = nullptr;
    ReportSummaryChip *outChip_ = nullptr;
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
