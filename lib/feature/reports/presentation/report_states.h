#pragma once

#include "feature/reports/domain/entities/financial_report_entities.h"
#include "feature/reports/domain/entities/report_entities.h"

#include <QList>
#include <QString>

#include <optional>

namespace reports {

// How far an export has read the whole report, and whether it is building its file from what it
// read; meaningful while the status is exporting.
struct ExportProgress {
    int read = 0;
    int total = 0;
    bool building = false;
    bool operator==(const ExportProgress &) const = default;
};

// A paged list report: pages appended in order, the filter of the last read started.
template <class Record, class Filter>
struct PagedReportState {
    ReportStatus status = ReportStatus::idle;
    QList<Record> records;
    Filter filter;
    int currentPage = 1;
    int totalPages = 1;
    int total = 0;
    // The server's figures over the whole report, from the latest page read.
    typename ReportSummaryOf<Record>::type summary{};
    std::optional<QString> errorMessage;
    std::optional<QString> exportedFilePath;
    ExportProgress exportProgress;

    // The rows held are the whole report for the filter, nothing left on further pages.
    bool holdsWhole() const { return currentPage >= totalPages && records.size() >= total; }

    bool isEmpty() const { return status == ReportStatus::loaded && records.isEmpty(); }
    bool operator==(const PagedReportState &) const = default;
};

using InventoryReportState = PagedReportState<InventoryReportRecord, InventoryReportFilter>;
using InventoryTransactionsState = PagedReportState<InventoryTransactionRecord, InventoryTransactionFilter>;
using ShiftReportState = PagedReportState<ShiftReportRecord, ShiftReportFilter>;
// Read whole: the page fields stay 1 of 1.
using SalesReportState = PagedReportState<SalesReportRecord, SalesReportFilter>;

struct TerminalReportState {
    ReportStatus status = ReportStatus::idle;
    QList<TerminalReportRecord> records;
    TerminalReportFilter filter;
    int total = 0;
    std::optional<QString> errorMessage;
    std::optional<QString> exportedFilePath;
    ExportProgress exportProgress;

    bool holdsWhole() const { return records.size() >= total; }

    bool isEmpty() const { return status == ReportStatus::loaded && records.isEmpty(); }
    bool operator==(const TerminalReportState &) const = default;
};

struct FinancialReportState {
    FinancialStatus status = FinancialStatus::idle;
    FinancialReportFilter filter;
    std::optional<FinancialReport> report;
    std::optional<FinancialComparison> comparison;
    std::optional<QString> errorMessage;
    std::optional<QString> exportedFilePath;

    bool operator==(const FinancialReportState &) const = default;
};

} // namespace reports
