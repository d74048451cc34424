/*
 * Builds report records from short literal rows and offers small readers for what the exporters
 * produce. A row of the sales table passes through a plain struct into a full record, with empty
 * texts becoming absent values. The lookups work on sheets in memory, while the CSV reader runs
 * Python on a written file, so quoting and encoding are judged by an independent parser. Failures
 * come back as ordinary values that do not match, which lets a test show them in its own
 * comparison.
 */
#pragma once

// Small report rows shared by the export tests, and a reader that hands a CSV file to Python's
// csv module.

#include "feature/reports/data/services/xlsx_writer.h"
#include "feature/reports/domain/entities/financial_report_entities.h"
#include "feature/reports/domain/entities/report_entities.h"

#include <QFile>
#include <QProcess>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <variant>

namespace export_fixtures {

// Copies the figures as given and does not check that they add up. Ten of them are plain doubles
// in a row, so a swapped pair compiles without complaint; keep to the parameter order.
inline reports::FinancialTotals totals(double gross, double discounts, double netSales, double refunds,
                                       double netRevenue, double cogs, double grossProfit, double operating,
                                       double netProfit, double tax, int missing = 0) {
    reports::FinancialTotals t;
    t.grossSales = gross;
    t.discounts = discounts;
    t.netSales = netSales;
    t.refunds = refunds;
    t.netRevenue = netRevenue;
    t.cogs = cogs;
    t.grossProfit = grossProfit;
    t.operatingExpenses = operating;
    t.netProfit = netProfit;
    t.salesTax = tax;
    t.missingCostLines = missing;
    return t;
}

// Rows are written as bare brace lists, so the order of the fields is part of every row. Changing
// it means changing the table below.
struct Sale {
    const char *reference;
    const char *channel;
    const char *date;
    double subtotal;
    double discount;
    double tax;
    double total;
    const char *order;    // "" = absent
    const char *payment;  // "" = absent
    const char *method;   // "" = absent
    const char *mode;     // "" = absent
    std::optional<double> fee;
    // Left empty in the whole table, so tests see the payout the exporter works out, such as 17.1
    // for S-1.
    std::optional<double> payout;
};

// Reads the first character, so the pointer must not be null; "" is the way to say absent.
inline std::optional<QString> optionalText(const char *text) {
    return *text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

inline reports::SalesReportRecord sale(const Sale &s) {
    reports::SalesReportRecord r;
    // Derived from the reference, so "S-1" is exported with the transaction ID "tx-S-1".
    r.transactionId = QStringLiteral("tx-") + QString::fromUtf8(s.reference);
    r.referenceNumber = QString::fromUtf8(s.reference);
    r.channel = QString::fromUtf8(s.channel);
    // An empty date stays an empty string here, unlike the optional texts below; the export lists
    // such a sale as undated.
    r.date = QString::fromUtf8(s.date);
    r.subtotal = s.subtotal;
    r.discountAmount = s.discount;
    r.taxAmount = s.tax;
    r.totalAmount = s.total;
    r.orderStatus = optionalText(s.order);
    r.paymentStatus = optionalText(s.payment);
    r.paymentMethod = optionalText(s.method);
    r.paymentMode = optionalText(s.mode);
    r.platformFee = s.fee;
    r.sellerPayout = s.payout;
    return r;
}

// Five sales over three local days of Phnom Penh (UTC+7) and one without a date.
inline QList<reports::SalesReportRecord> threeDaySales() {
    // Not in date order on purpose of grouping: S-1 comes first, yet its 23:30 UTC on 14 March is
    // 06:30 on 15 March in Phnom Penh, the same local day as P-2.
    return {
        sale({"S-1", "online", "2025-03-14T23:30:00Z", 20, 2, 1, 19, "completed", "paid", "card", "", 1.9, {}}),
        sale({"P-1", "pos", "2025-03-13T10:00:00Z", 10, 0, 0.5, 10.5, "completed", "", "", "cash", {}, {}}),
        sale({"P-2", "pos", "2025-03-15T01:00:00Z", 5, 0, 0, 5, "refunded", "", "", "", {}, {}}),
        sale({"S-2", "online", "", 0, 0, 0, 0, "draft", "", "", "", {}, {}}),
        sale({"P-3", "pos", "2025-03-14T03:00:00Z", 8.01, 0, 0, 8.01, "completed", "", "", "cash", {}, {}}),
    };
}

inline QStringList sheetNames(const QList<reports::XlsxSheet> &sheets) {
    QStringList names;
    for (const auto &sheet : sheets) names << sheet.name;
    return names;
}

// Returns a pointer into the given list, or null when no sheet has the name. The list must stay
// alive and unchanged while the pointer is used.
inline const reports::XlsxSheet *sheetNamed(const QList<reports::XlsxSheet> &sheets, const QString &name) {
    for (const auto &sheet : sheets)
        if (sheet.name == name) return &sheet;
    return nullptr;
}

inline QString textIn(const reports::XlsxCell &cell) {
    const auto *text = std::get_if<QString>(&cell);
    // A number or other kind of cell gives this marker, so a comparison fails with a readable text
    // and no exception.
    return text ? *text : QStringLiteral("<not a text>");
}

inline QByteArray fileBytes(const QString &path) {
    QFile file(path);
    // A file that cannot be opened looks the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The rows Python's csv module reads from the file (UTF-8 with its byte order mark), or a
// "python3: ..." failure text.
inline nlohmann::ordered_json pythonCsvRows(const QString &path) {
    QProcess python;
    // The csv module returns each cell as text, so an expected 10 has to be written as "10". The
    // output is pure ASCII with escapes, which keeps Khmer text independent of the encoding of
    // Python's standard output.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                 "    rows = list(csv.reader(f))\n"
                                 "sys.stdout.write(json.dumps(rows, ensure_ascii=True))\n"),
                  path});
    // The text becomes a JSON string. Compared with the expected array of rows it fails and shows
    // Python's error.
    if (!python.waitForFinished(30000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return QStringLiteral("python3: %1").arg(QString::fromUtf8(python.readAllStandardError())).toStdString();
    return nlohmann::ordered_json::parse(python.readAllStandardOutput().toStdString());
}

} // namespace export_fixtures
