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
QCoro::Task<> SalesReportCubit::write(QString format, QString path, QList<SalesReportRecord> records) {
    return exporter_->exportSales(std::move(format), std::move(path), state().filter, std::move(records));
}

void SalesReportCubit::takePage(SalesReportState &state, ReportPage<SalesReportRecord> page) const {
    state.records = std::move(page.records);
    state.currentPage = 1;
    state.totalPages = 1;
    state.total = page.total;
}

} // namespace reports
