/*
 * Declares the shift list's cubit, whose loading and exporting run in the shared base while it
 * adds the shift-specific steps.
 */
#pragma once

#include "feature/reports/presentation/list_report_cubit.h"

#include <optional>

namespace reports {

class ShiftReportCubit final : public ListReportCubit<ShiftReportState, ShiftReportRecord, ShiftReportFilter> {
public:
    ShiftReportCubit(std::shared_ptr<ReportsRepository> repository, std::shared_ptr<DataExportService> exporter);

    // Starts the list over with the filter's page; without one, the default filter.
    QCoro::Task<> load(std::optional<ShiftReportFilter> filter = std::nullopt);
    // Unlike load, passes on a copy made with copyWith(1) instead of the filter as given.
    QCoro::Task<> applyFilter(ShiftReportFilter filter);
    QCoro::Task<> loadMore();

private:
    // These three overrides are private: the base calls them through its virtual functions, and
    // users of the cubit go through the calls above.
    QCoro::Task<ReportPage<ShiftReportRecord>> read(ShiftReportFilter filter) override;
    ExportJob write(QString format, QString path, QList<ShiftReportRecord> records) const override;
    void takePage(ShiftReportState &state, ReportPage<ShiftReportRecord> page) const override;
};

} // namespace reports
