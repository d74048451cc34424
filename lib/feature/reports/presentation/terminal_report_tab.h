#pragma once

#include "feature/reports/domain/entities/report_entities.h"
#include "shared/date_range.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace reports {

class ReportBottomBar;
class ReportSummaryChip;
class TerminalReportCubit;
struct TerminalReportState;

// The sales of each POS terminal over an optional date range: one card per terminal, a summary
// strip, the list footer and the export.
class TerminalReportTab final : public QWidget {
    Q_OBJECT
public:
    explicit TerminalReportTab(std::shared_ptr<TerminalReportCubit> cubit, QWidget *parent = nullptr);
    ~TerminalReportTab() override;

    std::optional<DateRange> selectedRange() const { return range_; }

    QPushButton *rangeButton() const { return rangeButton_; }
    QPushButton *clearButton() const { return clearButton_; }
    QPushButton *applyButton() const { return applyButton_; }
    QPushButton *retryButton() const { return retryButton_; }
    QWidget *summaryStrip() const { return summary_; }
    // Terminals, transactions, revenue.
    ReportSummaryChip *summaryChip(int index) const;
    ReportBottomBar *bottomBar() const { return bottomBar_; }
    // The page of the content on show: "loading", "retry", "empty" or "list".
    QString contentKind() const;
    // The terminal cards in order (objectName "terminalCard").
    QList<QWidget *> cards() const;

private:
    void render(const TerminalReportState &state);
    void announce(const TerminalReportState &state);
    void renderCards(const QList<TerminalReportRecord> &records);
    void renderRangeButton();
    void retranslate();
    QCoro::Task<> pickRange();
    void apply();
    void clear();
    void openExport();

    std::shared_ptr<TerminalReportCubit> cubit_;
    std::optional<DateRange> range_;
    std::optional<QList<TerminalReportRecord>> shownRecords_;

    QPushButton *rangeButton_ = nullptr;
    QPushButton *clearButton_ = nullptr;
    QPushButton *applyButton_ = nullptr;
    QWidget *summary_ = nullptr;
    QList<ReportSummaryChip *> chips_;
    QStackedWidget *content_ = nullptr;
    QWidget *loadingPage_ = nullptr;
    QWidget *retryPage_ = nullptr;
    QPushButton *retryButton_ = nullptr;
    QWidget *emptyPage_ = nullptr;
    QLabel *emptyLabel_ = nullptr;
    QWidget *listPage_ = nullptr;
    QVBoxLayout *cardColumn_ = nullptr;
    ReportBottomBar *bottomBar_ = nullptr;
};

} // namespace reports
