#pragma once

#include "feature/reports/data/services/export_worker.h"
#include "feature/reports/presentation/report_cubit_base.h"
#include "feature/reports/presentation/report_states.h"

#include <functional>

namespace reports {

// One export's writing: what it reads it owns, so it may run on another thread.
using ExportJob = std::function<QCoro::Task<>()>;

// Rows an export asks for at a time while it reads the whole report.
inline constexpr int kExportPageLimit = 100;

// The shared road of the list reports: load, the next page, export of the whole report.
template <class S, class Record, class Filter>
class ListReportCubit : public ReportCubitBase<S> {
public:
    // Writes the whole report for the state's filter: the rows held when they are all of it,
    // else every page read afresh first (the progress in the state). Nothing happens while no
    // rows are shown or another export runs. `format` is the export format's name ("csv",
    // "pdf", "xlsx").
    QCoro::Task<> exportData(QString filePath, QString format);
    // Stops an export while it reads the report or builds its file: it writes no file, an
    // earlier file stays as it was, and the list returns to loaded.
    void cancelExport() {
        if (!exportRunning_) return;
        cancelRequested_ = true;
        cancelFlag_->store(true);
    }

protected:
    using ReportCubitBase<S>::ReportCubitBase;

    QCoro::Task<> loadList(Filter filter);
    // Paged reports only: reads the page after the current one and appends it.
    QCoro::Task<> loadNextPage();

    virtual QCoro::Task<ReportPage<Record>> read(Filter filter) = 0;
    // The file's writing as a job that owns its data: it is built here and runs off the window's
    // thread.
    virtual ExportJob write(QString format, QString path, QList<Record> records) const = 0;
    // Puts a first page's rows and counts into the state.
    virtual void takePage(S &state, ReportPage<Record> page) const = 0;

    static void takePagedPage(S &state, ReportPage<Record> page) {
        state.records = std::move(page.records);
        state.currentPage = page.page;
        state.totalPages = page.totalPages;
        state.total = page.total;
        state.summary = page.summary;
    }

private:
    // Every page of the report for `filter`, from the first; none when the holder closed or the
    // export was cancelled.
    QCoro::Task<std::optional<QList<Record>>> readWhole(Filter filter);
    // Loaded, or exporting while an export still runs (its busy mark stays until the file is written).
    ReportStatus settledStatus() const { return exportRunning_ ? ReportStatus::exporting : ReportStatus::loaded; }

    bool exportRunning_ = false;
    bool cancelRequested_ = false;
    // The running export's own: the file is built on another thread, which reads it.
    CancelFlag cancelFlag_ = std::make_shared<std::atomic<bool>>(false);
    bool morePending_ = false;
    // True once the rows and page counts belong to one answered list (a load emptied them).
    bool listIntact_ = false;
};

} // namespace reports
