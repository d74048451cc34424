/*
 * Declares the stock transactions' cubit, which gives the generic list cubit its typed entry
 * points and three hooks.
 */
#pragma once

#include "feature/reports/presentation/list_report_cubit.h"

#include <optional>

namespace reports {

class InventoryTransactionsCubit final : public ListReportCubit<InventoryTransactionsState, InventoryTransactionRecord, InventoryTransactionFilter> {
public:
    InventoryTransactionsCubit(std::shared_ptr<ReportsRepository> repository, std::shared_ptr<DataExportService> exporter);

    // Starts the list over with the filter's page; without one, the default filter.
    QCoro::Task<> load(std::optional<InventoryTransactionFilter> filter = std::nullopt);
    // Replaces the list as load() does, whereas loadMore() continues it with the base's next page.
    QCoro::Task<> applyFilter(InventoryTransactionFilter filter);
    QCoro::Task<> loadMore();

private:
    // The hooks are private here, so outside callers can't read or merge a page without going
    // through the base's list handling.
    QCoro::Task<ReportPage<InventoryTransactionRecord>> read(InventoryTransactionFilter filter) override;
    ExportJob write(QString format, QString path, QList<InventoryTransactionRecord> records) const override;
    void takePage(InventoryTransactionsState &state, ReportPage<InventoryTransactionRecord> page) const override;
};

} // namespace reports
