#pragma once

#include "feature/reports/presentation/report_cubit_base.h"
#include "feature/reports/presentation/report_states.h"

namespace reports {

// The shared road of the list reports: load, the next page, export of the loaded rows.
template <class S, class Record, class Filter>
class ListReportCubit : public ReportCubitBase<S> {
public:
    // Writes the loaded rows; nothing happens while there are none. `format` is the
    // export format's name ("csv", "pdf", "xlsx").
    QCoro::Task<> exportData(QString filePath, QString format);

protected:
    using ReportCubitBase<S>::ReportCubitBase;

    QCoro::Task<> loadList(Filter filter);
    // Paged reports only: reads the page after the current one and appends it.
    QCoro::Task<> loadNextPage();

    virtual QCoro::Task<ReportPage<Record>> read(Filter filter) = 0;
    virtual QCoro::Task<> write(QString format, QString path, QList<Record> records) = 0;
    // Puts a first page's rows and counts into the state.
    virtual void takePage(S &state, ReportPage<Record> page) const = 0;

    static void takePagedPage(S &state, ReportPage<Record> page) {
        state.records = std::move(page.records);
        state.currentPage = page.page;
        state.totalPages = page.totalPages;
        state.total = page.total;
    }

private:
    bool morePending_ = false;
    // True once the rows and page counts belong to one answered list (a load emptied them).
    bool listIntact_ = false;
};

} // namespace reports
