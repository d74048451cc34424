/*
 * Wires reports into the Locator: the repository, the export service, and six state holders built
 * through one template from those two services.
 */
#include "feature/reports/reports_module.h"

#include "core/di/module_rules.h"
#include "feature/reports/data/repositories/reports_repository_impl.h"
#include "feature/reports/presentation/financial_report_cubit.h"
#include "feature/reports/presentation/inventory_report_cubit.h"
#include "feature/reports/presentation/inventory_transactions_cubit.h"
#include "feature/reports/presentation/sales_report_cubit.h"
#include "feature/reports/presentation/shift_report_cubit.h"
#include "feature/reports/presentation/terminal_report_cubit.h"

namespace reports {

namespace {

template <class Holder>
void reportHolder(Locator &locator) {
    // The lambda keeps a reference to the caller's locator, so that locator must outlive the
    // registered factory. Both services are looked up when the factory runs, not while it is being
    // registered.
    locator.registerFactory<Holder>([&locator] {
        return std::make_shared<Holder>(locator.get<ReportsRepository>(), locator.get<DataExportService>());
    });
}

} // namespace

void registerReports(Locator &locator) {
    // Registered under the interface type, the name by which reportHolder asks for it.
    registerRepository<ReportsRepository, ReportsRepositoryImpl>(locator);
    locator.registerLazySingleton<DataExportService>([] { return std::make_shared<DataExportService>(); });
    reportHolder<FinancialReportCubit>(locator);
    reportHolder<SalesReportCubit>(locator);
    reportHolder<InventoryReportCubit>(locator);
    reportHolder<InventoryTransactionsCubit>(locator);
    reportHolder<ShiftReportCubit>(locator);
    reportHolder<TerminalReportCubit>(locator);
}

} // namespace reports
