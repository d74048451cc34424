/*
 * Gives the shared list cubit its terminal report parts: both entry points pass a filter to
 * loadList, while the overrides name the repository call, the export call and the page fields that
 * enter the state.
 */
#include "feature/reports/presentation/terminal_report_cubit.h"

#include "feature/reports/presentation/list_report_cubit_impl.h"

namespace reports {

// Not paged: only the shared export is instantiated whole for callers.
template QCoro::Task<> ListReportCubit<TerminalReportState, TerminalReportRecord, TerminalReportFilter>::exportData(QString, QString);

TerminalReportCubit::TerminalReportCubit(std::shared_ptr<ReportsRepository> repository,
                                         std::shared_ptr<DataExportService> exporter)
    : ListReportCubit({}, std::move(repository), std::move(exporter)) {}

QCoro::Task<> TerminalReportCubit::load(std::optional<TerminalReportFilter> filter) {
    // Called without a filter, this sends a default one and does not reuse an earlier choice.
    return loadList(filter.value_or(TerminalReportFilter{}));
}

QCoro::Task<> TerminalReportCubit::applyFilter(TerminalReportFilter filter) { return loadList(filter.copyWith()); }

QCoro::Task<ReportPage<TerminalReportRecord>> TerminalReportCubit::read(TerminalReportFilter filter) {
    return repository_->getTerminalReport(std::move(filter));
}

// The job holds its own copies of the exporter pointer, format, path and records, so running it
// later needs nothing from the cubit.
ExportJob TerminalReportCubit::write(QString format, QString path, QList<TerminalReportRecord> records) const {
    return [exporter = exporter_, format, path, records] { return exporter->exportTerminals(format, path, records); };
}

void TerminalReportCubit::takePage(TerminalReportState &state, ReportPage<TerminalReportRecord> page) const {
    state.records = std::move(page.records);
    state.total = page.total;
}

} // namespace reports
