#pragma once

#include "feature/reports/domain/entities/financial_report_entities.h"
#include "feature/reports/domain/entities/report_entities.h"
#include "shared/date_range.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class BusySpinner;
class EasyRefreshController;
class EasyRefresher;
class PermissionGuard;
class QAbstractButton;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace reports {

class FinancialReportCubit;
struct FinancialReportState;

// The store's income statement for a month of this year or a picked range, for all channels or
// one: data-quality warning, comparison with the previous period, the statement, the net revenue
// ring and the channel cards, with the export bar below. It holds only the filter choices.
class FinancialReportTab final : public QWidget {
    Q_OBJECT
public:
    enum class Content { loading, error, message, report };

    explicit FinancialReportTab(std::shared_ptr<FinancialReportCubit> cubit, QWidget *parent = nullptr);
    ~FinancialReportTab() override;

    QString periodKey() const { return periodKey_; }
    SalesChannelFilter channel() const { return channel_; }
    std::optional<DateRange> customRange() const { return custom_; }
    // The chosen channel with the effective range's first and last day.
    FinancialReportFilter buildFilter() const;

    // A segment: stores the channel and loads.
    void chooseChannel(SalesChannelFilter channel);
    // A drop-down entry: a month key loads it; "custom" opens the range picker instead.
    void choosePeriod(const QString &key);
    // The range picker; a confirmed range becomes the custom period and loads.
    QCoro::Task<> pickDateRange();
    // The pull-to-refresh: the state's filter again, then the frame hears how it ended.
    QCoro::Task<> refresh();
    void openExportDialog();

    Content content() const;
    QAbstractButton *channelSegment(SalesChannelFilter channel) const;
    QComboBox *periodBox() const { return period_; }
    // The period keys the drop-down offers, in order.
    QStringList periodKeys() const { return periodKeys_; }
    QWidget *customLine() const { return customLine_; }
    QLabel *customRangeLabel() const { return customText_; }
    QPushButton *editRangeButton() const { return editRange_; }
    QLabel *errorMessageLabel() const { return errorText_; }
    QPushButton *retryButton() const { return retry_; }
    QLabel *messageLabel() const { return messageText_; }
    // A part of the report list by its object name ("financialDataQuality", "financialComparison",
    // "financialIncomeStatement", "financialPieCard", "financialChannelCards"); null when absent.
    QWidget *section(const QString &name) const;
    EasyRefresher *refresher() const { return refresher_; }
    EasyRefreshController *refreshController() const { return controller_; }
    QWidget *exportBar() const { return exportBar_; }
    PermissionGuard *exportGuard() const { return exportGuard_; }
    QPushButton *exportButton() const { return export_; }
    BusySpinner *exportSpinner() const { return exportSpinner_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildFilterPanel();
    QWidget *buildContent();
    QWidget *buildExportBar();
    void render(const FinancialReportState &state);
    void renderFilters();
    void renderReport(const FinancialReportState &state);
    void announce(const FinancialReportState &state);
    void applyFilter();
    void retranslate();

    std::shared_ptr<FinancialReportCubit> cubit_;
    EasyRefreshController *controller_ = nullptr;
    QString periodKey_;
    SalesChannelFilter channel_ = SalesChannelFilter::all;
    std::optional<DateRange> custom_;

    // What the list shows now, so repeated states (exporting, exported) keep it as it is.
    struct Shown {
        FinancialReport report;
        std::optional<FinancialComparison> comparison;
        SalesChannelFilter channel = SalesChannelFilter::all;
        bool operator==(const Shown &) const = default;
    };
    std::optional<Shown> shown_;
    QStringList periodKeys_;

    QAbstractButton *segments_[3] = {nullptr, nullptr, nullptr};
    QLabel *periodLabel_ = nullptr;
    QComboBox *period_ = nullptr;
    QWidget *customLine_ = nullptr;
    QLabel *customText_ = nullptr;
    QPushButton *editRange_ = nullptr;
    QStackedWidget *stack_ = nullptr;
    QWidget *loadingPage_ = nullptr;
    QWidget *errorPage_ = nullptr;
    QLabel *errorText_ = nullptr;
    QPushButton *retry_ = nullptr;
    QWidget *messagePage_ = nullptr;
    QLabel *messageText_ = nullptr;
    QWidget *listBox_ = nullptr;
    QVBoxLayout *listColumn_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
    QWidget *exportBar_ = nullptr;
    PermissionGuard *exportGuard_ = nullptr;
    QPushButton *export_ = nullptr;
    BusySpinner *exportSpinner_ = nullptr;
};

} // namespace reports
