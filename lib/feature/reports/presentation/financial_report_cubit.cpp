/*
 * Loads a financial report and its comparison one after the other, publishing the progress as
 * states, and exports whatever report the state then holds. A load takes a ticket first and checks
 * it after each await, so an answer that a newer load has overtaken is dropped. Both coroutines
 * keep failures in locals and act on them after the catch block.
 */
#include "feature/reports/presentation/financial_report_cubit.h"

#include "feature/reports/presentation/report_cubit_base_impl.h"

namespace reports {

// The base's member templates come from the impl header, so they are instantiated here for this
// state type.
template class ReportCubitBase<FinancialReportState>;

FinancialReportCubit::FinancialReportCubit(std::shared_ptr<ReportsRepository> repository,
                                           std::shared_ptr<DataExportService> exporter)
    : ReportCubitBase({}, std::move(repository), std::move(exporter)) {}

QString FinancialReportCubit::periodLabel(const FinancialReportFilter &filter) {
    if (!filter.dateFrom || !filter.dateTo) return QStringLiteral("All dates");
    return *filter.dateFrom + QStringLiteral(" to ") + *filter.dateTo;
}

QCoro::Task<> FinancialReportCubit::load(FinancialReportFilter filter) {
    auto self = keepAlive();
    const auto ticket = beginLoad();
    // Only status, filter and error change here; the previous report and comparison stay in the
    // state while the new ones load.
    emit(with(state(), [&](FinancialReportState &s) {
        s.status = FinancialStatus::loading;
        s.filter = filter;
        s.errorMessage.reset();
    }));
    std::optional<FinancialReport> report;
    QString failure;
    try {
        report = co_await repository_->getFinancialReport(filter);
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    // Checked before the second request too, so that an overtaken or closed load does not ask for
    // a comparison nobody will see.
    if (isClosed() || !loads_.isCurrent(ticket)) co_return;
    std::optional<FinancialComparison> comparison;
    if (report) {
        try {
            comparison = co_await repository_->getFinancialComparison(filter);
        } catch (...) {
            comparison.reset();  // the statement stands without it
        }
    }
    if (!answered(ticket)) co_return;
    if (!report) {
        emit(with(state(), [&](FinancialReportState &s) {
            s.status = FinancialStatus::error;
            s.errorMessage = failure;
        }));
        co_return;
    }
    emit(with(state(), [&](FinancialReportState &s) {
        s.status = FinancialStatus::loaded;
        s.report = std::move(report);
        s.comparison = std::move(comparison);
    }));
}

QCoro::Task<> FinancialReportCubit::exportData(QString filePath, QString format) {
    auto self = keepAlive();
    if (isClosed() || !state().report) co_return;
    markExporting();
    // co_await is not allowed inside a catch handler, so the message is carried out of it and
    // finishExport runs once for both outcomes.
    std::optional<QString> failure;
    try {
        co_await exporter_->exportFinancial(format, filePath, periodLabel(state().filter), *state().report,
                                            state().comparison);
    } catch (...) {
        failure = exportFailedMessage(std::current_exception());
    }
    co_await finishExport(filePath, failure);
}

} // namespace reports
