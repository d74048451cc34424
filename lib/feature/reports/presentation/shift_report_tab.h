#pragma once

#include "feature/reports/presentation/report_states.h"
#include "shared/date_range.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ErrorView;
class LoadingWidget;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace reports {

class ReportBottomBar;
class ReportSummaryChip;
class ShiftReportCubit;

// The cashier shifts of the store's terminals, closed ones by default, a page at a time: a filter
// bar applied on demand, a summary strip, one table row per shift with its cash variance coloured
// by sign, a detail sheet per shift, the list footer and the export.
class ShiftReportTab final : public QWidget {
    Q_OBJECT
public:
    enum class Content { loading, error, empty, table };

    explicit ShiftReportTab(std::shared_ptr<ShiftReportCubit> cubit, QWidget *parent = nullptr);
    ~ShiftReportTab() override;

    // The filter bar's choices, not yet applied.
    ShiftStatusFilter selectedStatus() const { return status_; }
    std::optional<DateRange> selectedRange() const { return range_; }

    // Opens the detail sheet of the table's row `row`.
    void showDetail(int row);

    Content content() const;
    QAbstractButton *statusSegment(ShiftStatusFilter status) const;
    QPushButton *rangeButton() const { return rangeButton_; }
    QPushButton *clearButton() const { return clearButton_; }
    QPushButton *applyButton() const { return applyButton_; }
    QWidget *summaryStrip() const { return summary_; }
    // Shifts, revenue, variance.
    ReportSummaryChip *summaryChip(int index) const;
    QTableWidget *table() const { return table_; }
    ErrorView *errorView() const { return errorView_; }
    LoadingWidget *loadingView() const { return loadingView_; }
    QLabel *emptyLabel() const { return emptyLabel_; }
    ReportBottomBar *bottomBar() const { return bottomBar_; }

private:
    QWidget *buildFilter();
    QWidget *buildSummary();
    QWidget *buildContent();
    void render(const ShiftReportState &state, bool rowsChanged);
    void announce(const ShiftReportState &state);
    void fillTable(const QList<ShiftReportRecord> &records);
    void fitColumns();
    void renderRangeButton();
    void retranslate();
    QCoro::Task<> pickRange();
    void apply();
    void clear();
    void openExport();
    bool eventFilter(QObject *watched, QEvent *event) override;

    std::shared_ptr<ShiftReportCubit> cubit_;
    ShiftStatusFilter status_ = ShiftStatusFilter::closed;
    std::optional<DateRange> range_;
    QList<int> naturalWidths_;

    QButtonGroup *segments_ = nullptr;
    QPushButton *rangeButton_ = nullptr;
    QPushButton *clearButton_ = nullptr;
    QPushButton *applyButton_ = nullptr;
    QWidget *summary_ = nullptr;
    QList<ReportSummaryChip *> chips_;
    QStackedWidget *content_ = nullptr;
    LoadingWidget *loadingView_ = nullptr;
    ErrorView *errorView_ = nullptr;
    QWidget *emptyPage_ = nullptr;
    QLabel *emptyLabel_ = nullptr;
    QWidget *tablePage_ = nullptr;
    QTableWidget *table_ = nullptr;
    ReportBottomBar *bottomBar_ = nullptr;
};

} // namespace reports
