#pragma once

#include "feature/reports/presentation/report_list_tab.h"

#include <QLabel>

#include <memory>
#include <optional>

class QCheckBox;

namespace reports {

class InventoryReportCubit;

// The expiry cell: the local day in the interface language ("06 Jan 2027"), a dash for none, and
// words for a text that reads as no date, never the text itself.
QString inventoryExpiryText(const std::optional<QString> &sent);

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
class InventoryReportTab final : public ReportListTab {
    Q_OBJECT
public:
    explicit InventoryReportTab(std::shared_ptr<InventoryReportCubit> cubit, QWidget *parent = nullptr);
    ~InventoryReportTab() override;

    // Apply: the switch's position as the filter, from page 1.
    void applyFilter() override;
    // Clear: the switch off, then the default load.
    void clearFilter() override;

    QCheckBox *lowStockSwitch() const { return switch_; }
    ReportSummaryChip *skuChip() const { return skus_; }
    ReportSummaryChip *quantityChip() const { return quantity_; }
    ReportSummaryChip *lowChip() const { return low_; }

private:
    QWidget *buildFilterPanel();
    void render(const InventoryReportState &state, bool rowsChanged);
    void fillTable(const QList<InventoryReportRecord> &records);
    void fillRows(const QList<InventoryReportRecord> &records);
    void retranslate();
    // The chips' names: of the whole report, or of the rows shown.
    void labelChips(bool wholeReport);

    std::shared_ptr<InventoryReportCubit> cubit_;
    QCheckBox *switch_ = nullptr;
    ReportSummaryChip *skus_ = nullptr;
    ReportSummaryChip *quantity_ = nullptr;
    ReportSummaryChip *low_ = nullptr;
};

} // namespace reports
