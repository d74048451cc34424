#include "feature/reports/data/services/report_pdf_documents.h"

#include <stdexcept>

// Filled in by its own change.
namespace reports {

QCoro::Task<QByteArray> ReportPdfDocuments::buildPdf(QString, QStringList, QList<QStringList>) {
    throw std::logic_error("not built");
    co_return {};
}

QCoro::Task<QByteArray> ReportPdfDocuments::buildFinancialPdf(FinancialReport, std::optional<FinancialComparison>, QString) {
    throw std::logic_error("not built");
    co_return {};
}

QCoro::Task<QByteArray> ReportPdfDocuments::buildSalesPdf(QList<QStringList>, QString, SalesFinancialSummary) {
    throw std::logic_error("not built");
    co_return {};
}

} // namespace reports
