/*
 * Keeps the filter choices of a sales report as plain values beside the widgets that show them,
 * and lets callers read both through const getters. A choice is a period key, an optional custom
 * range, a channel and three optional statuses; buildFilter() returns a SalesReportFilter by value
 * without changing the tab. The report side is driven by SalesReportState, which render() and
 * announce() take by const reference. Picking a range and refreshing are coroutines, so control
 * can return to the event loop before either has finished.
 */
#pragma once

#include "feature/reports/presentation/report_states.h"
#include "feature/reports/presentation/sales_report_table_model.h"
#include "shared/date_range.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// Forward declarations are enough here because these types appear only as pointers; code that
// calls through those pointers must include the full headers.
class EasyRefreshController;
class EasyRefresher;
class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableView;
class QVariantAnimation;

namespace reports {

class ReportBottomBar;
class SalesReportCubit;

// The sales of one month or range, one channel or both, narrowed by status: the filter panel,
// five accounting figures, the table of sales, the footer and the export. It owns no data.
class SalesReportTab final : public QWidget {
    Q_OBJECT
public:
    enum class Content { loading, error, empty, table };
    static constexpr int kFilterAnimationMs = 250;
    static constexpr int kShareWidth = 720;

    explicit SalesReportTab(std::shared_ptr<SalesReportCubit> cubit, QWidget *parent = nullptr);
    ~SalesReportTab() override;

    // The panel as the user set it.
    QString periodKey() const { return periodKey_; }
    // Empty means no range has been stored; test it before dereferencing. effectiveRange() differs
    // in returning a plain DateRange, so its callers have no empty case to handle.
    std::optional<DateRange> customRange() const { return customRange_; }
    SalesChannelFilter channel() const { return channel_; }
    std::optional<QString> orderStatus() const { return orderStatus_; }
    std::optional<QString> paymentStatus() const { return paymentStatus_; }
    std::optional<QString> posStatus() const { return posStatus_; }
    DateRange effectiveRange() const;
    int activeFilterCount() const;
    SalesReportFilter buildFilter() const;

    void toggleFilters();
    bool filtersExpanded() const { return expanded_; }
    void setChannel(SalesChannelFilter channel);
    // A month key, or "custom" (opens the picker).
    void choosePeriod(const QString &key);
    // A QCoro task starts running when called and may suspend before it completes. Code placed
    // after a suspension point that touches members relies on this widget still being alive.
    QCoro::Task<> pickDateRange();
    void applyFilter();
    void clearFilter();
    QCoro::Task<> refresh();
    void openExport();

    Content content() const;
    QAbstractButton *filterHeader() const { return header_; }
    QLabel *filterCountDot() const { return dot_; }
    QWidget *filterBody() const { return body_; }
    QAbstractButton *channelSegment(SalesChannelFilter channel) const;
    QComboBox *periodBox() const { return period_; }
    QWidget *customRangeLine() const { return rangeLine_; }
    QLabel *customRangeLabel() const { return rangeText_; }
    QPushButton *editRangeButton() const { return editRange_; }
    // By control key: "order_status", "payment_status", "pos_status".
    QComboBox *statusBox(const QString &controlKey) const;
    QWidget *statusChannelHint() const { return hint_; }
    QPushButton *applyButton() const { return apply_; }
    QPushButton *clearButton() const { return clear_; }
    QScrollArea *summaryStrip() const { return strip_; }
    // The words under the strip on which sales its figures count.
    QLabel *basisNote() const { return basisNote_; }
    // Records, revenue, net, average, discounts.
    QFrame *statCard(int index) const { return cards_.value(index); }
    QString statValue(int index) const;
    bool statCardsShareWidth() const { return sharing_; }
    QTableView *table() const { return table_; }
    SalesReportTableModel *tableModel() const { return model_; }
    EasyRefresher *refresher() const { return refresher_; }
    EasyRefreshController *refreshController() const { return controller_; }
    ReportBottomBar *bottomBar() const { return bar_; }
    QLabel *errorMessageLabel() const { return errorMessage_; }
    QPushButton *retryButton() const { return retry_; }

protected:
    // Qt calls this only for objects on which this tab was installed as an event filter. Returning
    // true stops the event from reaching the watched object, so unhandled events should go on to
    // the base class.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildFilterPanel();
    QWidget *buildSummaryStrip();
    QWidget *buildContent();
    void render(const SalesReportState &state, bool rowsChanged);
    void announce(const SalesReportState &state);
    void showRows(const QList<SalesReportRecord> &records);
    void renderPanel();
    void renderPeriods();
    void layoutStrip();
    void retranslate();

    // Shared ownership keeps the cubit alive at least as long as this member holds it, even if the
    // caller drops its own pointer.
    std::shared_ptr<SalesReportCubit> cubit_;
    EasyRefreshController *controller_ = nullptr;
    bool expanded_ = true;
    QString periodKey_;
    std::optional<DateRange> customRange_;
    SalesChannelFilter channel_ = SalesChannelFilter::all;
    // An empty optional and an optional holding an empty string are different values, so test
    // has_value() rather than the text to tell whether a status is set. The same holds for the two
    // below.
    std::optional<QString> orderStatus_;
    std::optional<QString> paymentStatus_;
    std::optional<QString> posStatus_;
    bool sharing_ = false;

    // The widget pointers from here down start as null and their getters return them unchecked, so
    // they must be assigned before use. They are raw pointers, so destroying these members deletes
    // nothing; lifetime rests on Qt parents.
    QAbstractButton *header_ = nullptr;
    QLabel *dot_ = nullptr;
    QLabel *chevron_ = nullptr;
    QWidget *body_ = nullptr;
    QVariantAnimation *bodyAnimation_ = nullptr;
    QButtonGroup *segments_ = nullptr;
    QComboBox *period_ = nullptr;
    QWidget *rangeLine_ = nullptr;
    QLabel *rangeText_ = nullptr;
    QPushButton *editRange_ = nullptr;
    QWidget *onlineStatuses_ = nullptr;
    QWidget *posStatuses_ = nullptr;
    QComboBox *orderBox_ = nullptr;
    QComboBox *paymentBox_ = nullptr;
    QComboBox *posBox_ = nullptr;
    QWidget *hint_ = nullptr;
    QPushButton *apply_ = nullptr;
    QPushButton *clear_ = nullptr;
    QScrollArea *strip_ = nullptr;
    QLabel *basisNote_ = nullptr;
    QWidget *stripRow_ = nullptr;
    // Read through value(), which returns null for an index outside the list: with five cards, 0
    // to 4 give a card, while -1 and 5 give null. Callers of statCard() must allow for that.
    QList<QFrame *> cards_;
    QList<QLabel *> cardLabels_;
    QList<QLabel *> cardValues_;
    QStackedWidget *stack_ = nullptr;
    QWidget *loadingPage_ = nullptr;
    QWidget *errorPage_ = nullptr;
    QLabel *errorMessage_ = nullptr;
    QPushButton *retry_ = nullptr;
    QWidget *emptyPage_ = nullptr;
    QTableView *table_ = nullptr;
    SalesReportTableModel *model_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
    ReportBottomBar *bar_ = nullptr;
};

} // namespace reports
