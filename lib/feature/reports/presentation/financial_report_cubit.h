#pragma once

#include "feature/reports/presentation/report_cubit_base.h"
#include "feature/reports/presentation/report_states.h"

namespace reports {

class FinancialReportCubit final : public ReportCubitBase<FinancialReportState> {
public:
    FinancialReportCubit(std::shared_ptr<ReportsRepository> repository, std::shared_ptr<DataExportService> exporter);

    // The statement, then its comparison; a failed comparison only leaves it empty.
    QCoro::Task<> load(FinancialReportFilter filter);
    // Writes the loaded statement; nothing happens before one has loaded.
    QCoro::Task<> exportData(QString filePath, QString format);

    // "All dates" without both days, else "<from> to <to>".
    static QString periodLabel(const FinancialReportFilter &filter);
};

} // namespace reports
