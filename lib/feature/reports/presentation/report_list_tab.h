#pragma once

#include "feature/reports/presentation/report_states.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <span>

class EasyRefreshController;
class EasyRefresher;
class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTableWidgetItem;
class QVariantAnimation;
class QVBoxLayout;

namespace reports {

// Cell texts of the list tabs: whole numbers with halves away from zero; a dash or a fallback for
// a text that is missing or empty.
QString reportWholeNumber(double value);
QString reportOrDash(const std::optional<QString> &text);
QString reportOrFallback(const std::optional<QString> &text, const QString &fallback);

class ReportBottomBar;
class ReportSummaryChip;

// The frame of a report tab that lists records a page at a time: the folding filter panel, the
// summary strip, the table in the paged frame with its loading, error and empty pages, and the
// bottom bar with the count, the further page and the export. A tab fills in its filters, its
// chips and its rows, and drives its holder.
class ReportListTab : public QWidget {
    Q_OBJECT
public:
    enum class Content { loading, error, empty, table };
    static constexpr int kFilterAnimationMs = 250;
    // A table column: its heading's key, and whether it holds numbers (set on the right).
    struct Column {
        const char *key;
        bool numeric;
    };

    ~ReportListTab() override;

    // What the tab does with its holder (reportListHolder() makes it from a paged report holder).
    struct Holder {
        std::function<QCoro::Task<>()> loadMore;
        std::function<QCoro::Task<>()> refresh;
        // The last filter again, after an error.
        std::function<void()> reload;
        std::function<void()> openExport;
        std::function<void()> cancelExport;
    };

    // The filter panel's header toggles the panel.
    void toggleFilters();
    bool filtersExpanded() const { return expanded_; }
    virtual void applyFilter() = 0;
    virtual void clearFilter() = 0;
    // The next page, for the frame and the bar.
    QCoro::Task<> loadMore() { return holder_.loadMore(); }
    // The frame's reload of the first page.
    QCoro::Task<> refresh() { return holder_.refresh(); }
    void openExport() { holder_.openExport(); }

    Content content() const;
    QAbstractButton *filterHeader() const { return header_; }
    QWidget *filterBody() const { return body_; }
    QPushButton *applyButton() const { return apply_; }
    QPushButton *clearButton() const { return clear_; }
    QWidget *summaryStrip() const { return strip_; }
    QTableWidget *table() const { return table_; }
    EasyRefresher *refresher() const { return refresher_; }
    EasyRefreshController *refreshController() const { return controller_; }
    ReportBottomBar *bottomBar() const { return bar_; }
    QLabel *errorMessageLabel() const { return errorMessage_; }
    QPushButton *retryButton() const { return retry_; }

protected:
    // `log` names the tab's background work in the log.
    ReportListTab(const char *log, QWidget *parent);
    void setHolder(Holder holder) { holder_ = std::move(holder); }

    const char *log() const { return log_; }

    // The filter panel "<prefix>FilterPanel" and its body "<prefix>FilterBody": the tab fills the
    // body's column and may put controls at the start of the button row; finishFilterPanel() then
    // adds Clear and Apply to the row and returns the panel.
    struct FilterBody {
        QWidget *panel = nullptr;
        QVBoxLayout *panelColumn = nullptr;
        QWidget *body = nullptr;
        QVBoxLayout *column = nullptr;
        QHBoxLayout *buttons = nullptr;
    };
    FilterBody beginFilterPanel(const QString &prefix, int titleStretch,
                                const std::function<void(QHBoxLayout *row, QWidget *header)> &extras = {});
    QWidget *finishFilterPanel(const FilterBody &filter);
    // The summary strip "`objectName`" with `count` chips.
    QList<ReportSummaryChip *> buildSummaryStrip(const QString &objectName, int count);
    // The content pages around `table` (built by makeReportTable()), the empty page with `glyph`
    // and its title "`emptyTitleName`".
    QTableWidget *makeReportTable(const QString &objectName, int columns, bool wordWrap);
    QWidget *buildContent(QTableWidget *table, QChar glyph, const QString &emptyTitleName, const QString &emptyTitleKey);
    // The headings in the interface language.
    void setHeadings(std::span<const Column> columns);
    static void alignCell(QTableWidgetItem *item, bool numeric);
    // The tab's column: the filter panel, the strip, the content and the bottom bar.
    void assemble(QWidget *filterPanel, QWidget *content);

    // Before the rows: the page for the state, its error text, the strip and bar once loaded.
    template <class Record, class Filter>
    void showStatus(const PagedReportState<Record, Filter> &state) {
        showStatus(state.status, !state.records.isEmpty(), state.errorMessage);
    }
    // After the rows: the further page and the bar's counts and export.
    template <class Record, class Filter>
    void showPaging(const PagedReportState<Record, Filter> &state) {
        showPaging(state.status, int(state.records.size()), state.total, state.currentPage < state.totalPages,
                   state.exportProgress);
    }
    // The scroll position stays while `fill` replaces the rows.
    void keepScroll(const std::function<void()> &fill);

private:
    void showStatus(ReportStatus status, bool hasRows, const std::optional<QString> &errorMessage);
    void showPaging(ReportStatus status, int shown, int total, bool more, const ExportProgress &progress);

    const char *log_;
    Holder holder_;
    EasyRefreshController *controller_ = nullptr;
    QVBoxLayout *column_ = nullptr;
    bool expanded_ = true;

    QAbstractButton *header_ = nullptr;
    QLabel *chevron_ = nullptr;
    QWidget *body_ = nullptr;
    QVariantAnimation *bodyAnimation_ = nullptr;
    QPushButton *apply_ = nullptr;
    QPushButton *clear_ = nullptr;
    QWidget *strip_ = nullptr;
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
