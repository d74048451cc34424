/*
 * Ties the generic list report to shifts: the public calls pass a filter to the shared loading
 * code, and the overrides supply the reading, the export and the merging of pages.
 */
#include "feature/reports/presentation/shift_report_cubit.h"

#include "feature/reports/presentation/list_report_cubit_impl.h"

namespace reports {

// Generates the template's code for these shift types here, where its implementation header is
// included.
template class ListReportCubit<ShiftReportState, ShiftReportRecord, ShiftReportFilter>;

ShiftReportCubit::ShiftReportCubit(std::shared_ptr<ReportsRepository> repository, std::shared_ptr<DataExportService> exporter)
    : ListReportCubit({}, std::move(repository), std::move(exporter)) {}

// Without a filter this uses a fresh default one, not the one last applied.
QCoro::Task<> ShiftReportCubit::load(std::optional<ShiftReportFilter> filter) { return loadList(filter.value_or(ShiftReportFilter{})); }

QCoro::Task<> ShiftReportCubit::applyFilter(ShiftReportFilter filter) { return loadList(filter.copyWith(1)); }

QCoro::Task<> ShiftReportCubit::loadMore() { return loadNextPage(); }

QCoro::Task<ReportPage<ShiftReportRecord>> ShiftReportCubit::read(ShiftReportFilter filter) {
    return repository_->getShiftReport(std::move(filter));
}

ExportJob ShiftReportCubit::write(QString format, QString path, QList<ShiftReportRecord> records) const {
    // The job captures copies and the shared exporter but not this, so it can run without the
    // cubit.
    return [exporter = exporter_, format, path, records] { return exporter->exportShifts(format, path, records); };
}

void ShiftReportCubit::takePage(ShiftReportState &state, ReportPage<ShiftReportRecord> page) const { takePagedPage(state, std::move(page)); }

} // namespace reports
