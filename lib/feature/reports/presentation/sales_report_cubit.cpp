/*
 * Supplies the sales-specific parts of the shared list report: load() and applyFilter() both go
 * through loadList(), read() fetches from the repository, takePage() stores the rows, and write()
 * prepares an export job.
 */
#include "feature/reports/presentation/sales_report_cubit.h"

#include "feature/reports/presentation/list_report_cubit_impl.h"

namespace reports {

// Not paged: only the shared export is instantiated whole for callers.
template QCoro::Task<> ListReportCubit<SalesReportState, SalesReportRecord, SalesReportFilter>::exportData(QString, QString);

SalesReportCubit::SalesReportCubit(std::shared_ptr<ReportsRepository> repository,
                                   std::shared_ptr<DataExportService> exporter)
    : ListReportCubit({}, std::move(repository), std::move(exporter)) {}

QCoro::Task<> SalesReportCubit::load(SalesReportFilter filter) { return loadList(std::move(filter)); }

QCoro::Task<> SalesReportCubit::applyFilter(SalesReportFilter filter) { return loadList(filter.copyWith()); }

QCoro::Task<ReportPage<SalesReportRecord>> SalesReportCubit::read(SalesReportFilter filter) {
    return repository_->getSalesReport(std::move(filter));
}

// The export carries the filter of the rows it writes (its period and channel).
ExportJob SalesReportCubit::write(QString format, QString path, QList<SalesReportRecord> records) const {
    // The job captures the exporter, filter and rows by value and nothing through this, so a later
    // change of state cannot alter what it writes.
    return [exporter = exporter_, format, path, filter = state().filter, records] {
        return exporter->exportSales(format, path, filter, records);
    };
}

void SalesReportCubit::takePage(SalesReportState &state, ReportPage<SalesReportRecord> page) const {
    state.records = std::move(page.records);
    // With the page fixed at 1 of 1, holdsWhole() depends on the row count alone: 40 rows of a
    // total of 40 are whole, 40 of 50 are not.
    state.currentPage = 1;
    state.totalPages = 1;
    state.total = page.total;
}

} // namespace reports
