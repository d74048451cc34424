#pragma once

#include "feature/reports/presentation/report_list_tab.h"
#include "shared/date_range.h"

#include <QColor>
#include <QLabel>
#include <QList>

#include <memory>
#include <optional>

namespace reports {

class InventoryTransactionsCubit;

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

// An API date as the report tables show a day: its local day "dd MMM yyyy" in the interface
// language; a bare calendar day stays that day; none for text that does not parse.
std::optional<QString> reportDayText(const QString &date);
// The date of a movement as the table shows it: its day, or text that does not parse unchanged.
QString transactionDateText(const QString &date);

// The stock movements of the store, a page at a time, narrowed by type and days, with a summary
// strip, the list footer and the export. It owns no data: it drives the page's holder.
class InventoryTransactionsTab final : public ReportListTab {
    Q_OBJECT
public:
    explicit InventoryTransactionsTab(std::shared_ptr<InventoryTransactionsCubit> cubit, QWidget *parent = nullptr);
    ~InventoryTransactionsTab() override;

    // A chip's tap: the type only, nothing loads.
    void chooseType(std::optional<InventoryTransactionType> type);
    std::optional<InventoryTransactionType> selectedType() const { return type_; }
    std::optional<DateRange> selectedRange() const { return range_; }
    // The range picker from 1 January 2020 to today; cancelling keeps the range.
    QCoro::Task<> pickDateRange();
    // Apply: the chosen type and days as the filter, from page 1.
    void applyFilter() override;
    // Clear: all types and all days, then the default load.
    void clearFilter() override;

    // In chip order: all, IN, OUT, TRANSFER, ADJUST.
    const QList<QPushButton *> &typeChips() const { return chips_; }
    QPushButton *rangeButton() const { return rangeButton_; }
    ReportSummaryChip *totalChip() const { return totalChip_; }
    ReportSummaryChip *inChip() const { return inChip_; }
    ReportSummaryChip *outChip() const { return outChip_; }

private:
    QWidget *buildFilterPanel();
    void render(const InventoryTransactionsState &state, bool rowsChanged);
    void renderFilterControls();
    void fillTable(const QList<InventoryTransactionRecord> &records);
    void fillRows(const QList<InventoryTransactionRecord> &records);
    void retranslate();

    std::shared_ptr<InventoryTransactionsCubit> cubit_;
    std::optional<InventoryTransactionType> type_;
    std::optional<DateRange> range_;

    QList<QPushButton *> chips_;
    QPushButton *rangeButton_ = nullptr;
    ReportSummaryChip *totalChip_ = nullptr;
    ReportSummaryChip *inChip_ = nullptr;
    ReportSummaryChip *outChip_ = nullptr;
};

} // namespace reports
