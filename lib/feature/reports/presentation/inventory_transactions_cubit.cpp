/*
 * Binds the shared paged-list logic to stock transactions: load, filter and next-page calls go to
 * the base class, which gets its repository read, export job and page merge from the private
 * overrides.
 */
#include "feature/reports/presentation/inventory_transactions_cubit.h"

#include "feature/reports/presentation/list_report_cubit_impl.h"

namespace reports {

// The generic bodies are visible here through the _impl header, so this is where the code for
// these three types is generated.
template class ListReportCubit<InventoryTransactionsState, InventoryTransactionRecord, InventoryTransactionFilter>;

InventoryTransactionsCubit::InventoryTransactionsCubit(std::shared_ptr<ReportsRepository> repository, std::shared_ptr<DataExportService> exporter)
    : ListReportCubit({}, std::move(repository), std::move(exporter)) {}

// A missing filter becomes a default-constructed one, so loadList() is always given a filter.
QCoro::Task<> InventoryTransactionsCubit::load(std::optional<InventoryTransactionFilter> filter) { return loadList(filter.value_or(InventoryTransactionFilter{})); }

QCoro::Task<> InventoryTransactionsCubit::applyFilter(InventoryTransactionFilter filter) { return loadList(filter.copyWith(1)); }

QCoro::Task<> InventoryTransactionsCubit::loadMore() { return loadNextPage(); }

QCoro::Task<ReportPage<InventoryTransactionRecord>> InventoryTransactionsCubit::read(InventoryTransactionFilter filter) {
    return repository_->getInventoryTransactionsReport(std::move(filter));
}

ExportJob InventoryTransactionsCubit::write(QString format, QString path, QList<InventoryTransactionRecord> records) const {
    // Holds its own copies of the exporter pointer and the records: later changes to the list
    // don't alter an export already prepared.
    return [exporter = exporter_, format, path, records] { return exporter->exportTransactions(format, path, records); };
}

void InventoryTransactionsCubit::takePage(InventoryTransactionsState &state, ReportPage<InventoryTransactionRecord> page) const { takePagedPage(state, std::move(page)); }

} // namespace reports
