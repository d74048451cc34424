#pragma once

// The JSON readers of the report records. Absent keys and nulls take the record's defaults; a
// present value of the wrong kind fails the whole read with JsonReadError.

#include "core/utils/json.h"
#include "feature/reports/domain/entities/financial_report_entities.h"
#include "feature/reports/domain/entities/report_entities.h"

#include <optional>

namespace reports {

FinancialTotals financialTotalsFromJson(const Json &json);
FinancialReport financialReportFromJson(const Json &json);
FinancialComparison financialComparisonFromJson(const Json &json);

SalesReportRecord salesReportRecordFromJson(const Json &json);
InventoryReportRecord inventoryReportRecordFromJson(const Json &json);
// The whole report's figures sent beside a page of stock rows (the envelope's "summary"). They are
// required: each a number not below zero, the counts whole, no more low rows than rows, and as many
// rows as the page's `total` when the answer has paging. Anything else is refused in words.
InventoryReportSummary inventoryReportSummaryFromJson(const Json *json, std::optional<int> total);
InventoryTransactionRecord inventoryTransactionRecordFromJson(const Json &json);
ShiftReportRecord shiftReportRecordFromJson(const Json &json);
TerminalReportRecord terminalReportRecordFromJson(const Json &json);

} // namespace reports
