#pragma once

#include "feature/reports/data/services/sales_export_accounting.h"
#include "feature/reports/domain/entities/financial_report_entities.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace reports {

// The PDF documents of the report exports, returned whole as bytes; they write nothing.
class ReportPdfDocuments {
public:
    ReportPdfDocuments() = delete;

    // A titled table over A4 landscape pages.
    static QCoro::Task<QByteArray> buildPdf(QString title, QStringList headers, QList<QStringList> rows);
    // The income statement, channels and, when given, the comparison on A4 portrait.
    static QCoro::Task<QByteArray> buildFinancialPdf(FinancialReport report,
                                                     std::optional<FinancialComparison> comparison,
                                                     QString periodLabel);
    // The summary cards and the transaction detail (rows of 14 texts) on A4 landscape.
    static QCoro::Task<QByteArray> buildSalesPdf(QList<QStringList> rows, QString periodLabel,
                                                 SalesFinancialSummary summary);
};

} // namespace reports
