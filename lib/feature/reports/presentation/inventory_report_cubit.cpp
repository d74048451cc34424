/*
 * Binds the shared paged-list logic to the inventory report: the public calls pass a filter to the
 * base class, and the private overrides, reachable only through that base, supply the repository
 * read, the export job and the page merge.
 */
#include "feature/reports/presentation/inventory_report_cubit.h"

#include "feature/reports/presentation/list_report_cubit_impl.h"

namespace reports {

// Emits the template's member bodies, which come from the _impl header, for these three types in
// this translation unit.
template class ListReportCubit<InventoryReportState, InventoryReportRecord, InventoryReportFilter>;

InventoryReportCubit::InventoryReportCubit(std::shared_ptr<ReportsRepository> repository, std::shared_ptr<DataExportService> exporter)
    : ListReportCubit({}, std::move(repository), std::move(exporter)) {}

QCoro::Task<> InventoryReportCubit::load(std::optional<InventoryReportFilter> filter) { return loadList(filter.value_or(InventoryReportFilter{})); }

QCoro::Task<> InventoryReportCubit::applyFilter(InventoryReportFilter filter) { return loadList(filter.copyWith(1)); }

QCoro::Task<> InventoryReportCubit::loadMore() { return loadNextPage(); }

QCoro::Task<ReportPage<InventoryReportRecord>> InventoryReportCubit::read(InventoryReportFilter filter) {
    return repository_->getInventoryReport(std::move(filter));
}

ExportJob InventoryReportCubit::write(QString format, QString path, QList<InventoryReportRecord> records) const {
    // The job captures copies and not this, so it stays valid even if the cubit is destroyed
    // before it runs.
    return [exporter = exporter_, format, path, records] { return exporter->exportInventory(format, path, records); };
}

void InventoryReportCubit::takePage(InventoryReportState &state, ReportPage<InventoryReportRecord> page) const { takePagedPage(state, std::move(page)); }

} // namespace reports
