#include "feature/reports/reports_module.h"

#include "core/di/module_rules.h"
#include "feature/reports/data/repositories/reports_repository_impl.h"
#include "feature/reports/reports_placeholders.h"

namespace reports {

namespace {

template <class Holder>
void reportHolder(Locator &locator) {
    locator.registerFactory<Holder>([&locator] {
        return std::make_shared<Holder>(locator.get<ReportsRepository>(), locator.get<DataExportService>());
    });
}

} // namespace

void registerReports(Locator &locator) {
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
