/*
 * Turns report data into finished PDF bytes: a plain titled table, a financial report with an
 * optional comparison, and a sales report of summary cards over a transaction table. Each builder
 * opens a ReportPdfDocument, adds blocks, spaces and tables in reading order, sets the footer and
 * ends with finish(), which splits the blocks into pages and paints them. The helpers shape
 * amounts and compose cards from pieces whose paint functions run only in that last step, so those
 * must hold copies of what they draw. A cancelled export, or a block taller than a page, ends in
 * an exception instead of bytes.
 */
#include "feature/reports/data/services/report_pdf_documents.h"

#include "core/utils/money_formatter.h"
#include "feature/reports/data/services/report_export_texts.h"
#include "feature/reports/data/services/report_pdf_layout.h"

#include <QRegularExpression>

#include <algorithm>

namespace reports {

namespace report_pdf_documents_detail {

using pdf_blocks::Piece;
using report_pdf::ReportPdfDocument;
using report_pdf::TableStyle;
using report_pdf::TextStyle;

const QColor kGeneratedGrey(0x61, 0x61, 0x61);
const QColor kPageGrey(0x75, 0x75, 0x75);
const QColor kCardBorder(0xE0, 0xE0, 0xE0);
// A PDF point is 1/72 inch and an inch is 25.4 mm, so 5 mm come to about 14.17 pt.
constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kValueBox = 110;

// Amounts printed in documents group their thousands, as everywhere the user reads them.
QString amount(double value) { return MoneyFormatter::formatNumber(value, 2); }

// A money text of the export files with its thousands grouped: "-1234.50" reads "-1,234.50".
QString groupedMoneyText(const QString &money) {
    // Whatever stands before the first digit, such as a minus sign, is set aside and put back
    // unchanged.
    const qsizetype start = money.indexOf(QRegularExpression(QStringLiteral("[0-9]")));
    // Without a digit there is nothing to group, so an empty text or a dash comes back as it is.
    if (start < 0) return money;
    qsizetype end = start;
    while (end < money.size() && money.at(end).isDigit()) ++end;
    QString digits = money.mid(start, end - start);
    // Works from the right, so an inserted comma never shifts a place still to be visited:
    // "1234567" gets one at 4 and then at 1, giving "1,234,567". Stopping above 0 keeps "123" from
    // becoming ",123".
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
    return money.left(start) + digits + money.mid(end);
}

QString dollars(double value) { return QStringLiteral("$") + amount(value); }
// A deduction: the stored amount subtracted, so nothing deducted reads $0.00.
QString minusDollars(double value) { return MoneyFormatter::formatUsd(-value); }

// The right-aligned columns of the statement tables; the first keeps its cells top-left.
TableStyle statementTableStyle(int columns) {
    TableStyle style;
    style.headerSize = 9;
    style.cellSize = 9;
    style.padLeftRight = 6;
    style.padTopBottom = 4;
    // No alignment of its own: addTable then centres this column's title and gives its cells the
    // style's default alignment.
    style.columnAligns << std::nullopt;
    for (int c = 1; c < columns; ++c) style.columnAligns << std::optional<Qt::Alignment>(Qt::AlignRight);
    return style;
}

// A label taking the room left and its value right-justified in a 110 pt box, 2 pt above and below.
Piece metricRow(ReportPdfDocument &doc, const QString &label, const QString &value, double width) {
    // The floor of 1 keeps the label's width positive when the row is no wider than the value box.
    const double labelWidth = std::max(1.0, width - kValueBox);
    Piece left = doc.text(label, {9, false}, labelWidth);
    // Wrapping is off, so a long amount stays on one line and its digits are never split over two.
    Piece right = doc.text(value, {9, false}, kValueBox, Qt::AlignRight, false);
    return pdf_blocks::rowPiece({{left, Qt::AlignLeft, 0, 2}, {right, Qt::AlignRight, 0, 2}}, {labelWidth, kValueBox});
}

// A bordered card of metric rows under a bold title, with 10 pt of space below it.
Piece summaryCard(ReportPdfDocument &doc, const QString &title, const QList<std::pair<QString, QString>> &metrics,
                  double width) {
    constexpr double pad = 10;
    const double inner = width - 2 * pad;
    QList<Piece> parts{doc.text(title, {9, true}, inner), pdf_blocks::spacePiece(inner, 6)};
    for (const auto &[label, value] : metrics) parts << metricRow(doc, label, value, inner);
    const Piece body = pdf_blocks::columnPiece(parts);
    const double boxHeight = body.height + 2 * pad;
    Piece card;
    card.width = width;
    // The piece is 10 pt taller than its border, which keeps cards stacked in a column apart
    // without a spacer between them.
    card.height = boxHeight + 10;
    // Captured by value: the card is painted in finish(), long after this function's locals are
    // gone.
    card.paint = [body, width, boxHeight](pdf::Canvas &canvas, QPointF origin) {
        // A 1 pt line is drawn half to each side of its path, so the path is moved in by 0.5 pt to
        // keep the whole border inside the card's box.
        canvas.strokeRoundedRect(QRectF(origin + QPointF(0.5, 0.5), QSizeF(width - 1, boxHeight - 1)), 6, kCardBorder, 1);
        body.paint(canvas, origin + QPointF(pad, pad));
    };
    return card;
}

// Two pieces side by side at their tops.
Piece besideTop(Piece left, Piece right, double leftWidth, double gap) {
    Piece piece;
    // Counts the given leftWidth, not the left piece's own width, so the right piece starts at the
    // same place however narrow the left one turns out.
    piece.width = leftWidth + gap + right.width;
    // Paging goes by this height; the shorter piece just leaves blank room beneath it.
    piece.height = std::max(left.height, right.height);
    piece.paint = [left, right, leftWidth, gap](pdf::Canvas &canvas, QPointF origin) {
        left.paint(canvas, origin);
        right.paint(canvas, origin + QPointF(leftWidth + gap, 0));
    };
    return piece;
}

QList<std::pair<QString, QString>> channelMetrics(const SalesChannelFinancials &channel) {
    // Both channel cards take their rows from here, so they show the same figures in the same
    // order.
    return {{QStringLiteral("Transactions"), QString::number(channel.transactions)},
            {QStringLiteral("Earned"), QString::number(channel.earnedOrders)},
            {QStringLiteral("Net Revenue"), dollars(channel.netRevenue)},
            {QStringLiteral("Seller Payout"), dollars(channel.sellerNetPayout)}};
}

} // namespace report_pdf_documents_detail

QCoro::Task<QByteArray> ReportPdfDocuments::buildPdf(QString title, QStringList headers, QList<QStringList> rows) {
    namespace d = report_pdf_documents_detail;
    report_pdf::ReportPdfDocument doc(QPageLayout::Landscape, title);
    // A single Khmer text among the headers or cells changes the text size and padding of the
    // whole table, so its rows stay uniform.
    const report_pdf::TableTextSize size = report_pdf::genericTableTextSize(headers, rows);
    const double width = doc.contentWidth();
    const QString generated = QStringLiteral("Generated: ") + export_texts::generatedStamp() + QStringLiteral("  |  ") +
                              QString::number(rows.size()) + QStringLiteral(" records");
    // Title, stamp and rule form one block because finish() never splits a block: the rule cannot
    // land on another page than its title.
    doc.addBlock(pdf_blocks::columnPiece({doc.text(title, {22, true}, width), pdf_blocks::spacePiece(width, 2),
                                          doc.text(generated, {9, false, d::kGeneratedGrey}, width),
                                          pdf_blocks::spacePiece(width, d::kPointsPerMm),
                                          pdf_blocks::rulePiece(width, 1, Qt::black, 0),
                                          pdf_blocks::spacePiece(width, 5 * d::kPointsPerMm)}));
    report_pdf::TableStyle style;
    style.headerSize = size.pointSize;
    style.cellSize = size.pointSize;
    style.padLeftRight = size.padLeftRight;
    style.padTopBottom = size.padTopBottom;
    // Shading falls on every second row, beginning with the second.
    style.shaded = true;
    style.cellsCentredVertically = true;
    // Cells are matched to headers by position: a short row leaves blanks at its end, and cells
    // beyond the last header are not drawn. With no headers the table is left out altogether.
    doc.addTable(headers, rows, style);
    // Painted from the second page on, since the first already carries the large title. It takes
    // room from those pages, which finish() allows for when it breaks them.
    doc.setPageHeader(title);
    doc.setFooter({8, false, d::kPageGrey});
    co_return doc.finish();
}

QCoro::Task<QByteArray> ReportPdfDocuments::buildFinancialPdf(FinancialReport report,
                                                              std::optional<FinancialComparison> comparison,
                                                              QString periodLabel) {
    namespace d = report_pdf_documents_detail;
    report_pdf::ReportPdfDocument doc(QPageLayout::Portrait, QStringLiteral("Financial Report"));
    const double width = doc.contentWidth();
    // These two add text straight to the document, so the order of the calls below is the order on
    // the page.
    const auto heading = [&](const QString &text, double size) { doc.addBlock(doc.text(text, {size, true}, width)); };
    const auto line = [&](const QString &text, double size) { doc.addBlock(doc.text(text, {size, false}, width)); };

    heading(QStringLiteral("Financial Report"), 20);
    doc.addSpace(4);
    line(QStringLiteral("Period: ") + periodLabel + QStringLiteral("  |  Scope: ") + report.queryType +
             QStringLiteral("  |  Generated: ") + export_texts::generatedStamp(),
         9);
    // The warning brings its own space, so a report with full cost data shows no gap where it
    // would stand.
    if (report.summary.missingCostLines > 0) {
        doc.addSpace(6);
        line(QStringLiteral("⚠ ") + QString::number(report.summary.missingCostLines) +
                 QStringLiteral(" line(s) missing cost data — gross profit may be overstated."),
             8);
    }

    doc.addSpace(12);
    heading(QStringLiteral("Income Statement"), 12);
    doc.addSpace(6);
    QList<QStringList> statement;
    // The amounts arrive as money texts with deductions already negative; only the grouping of
    // thousands is added here.
    for (const export_texts::StatementLine &s : export_texts::statementLines(report.summary))
        statement << QStringList{s.label, d::groupedMoneyText(s.amount)};
    doc.addTable({QStringLiteral("Metric"), QStringLiteral("Amount (USD)")}, statement, d::statementTableStyle(2));

    doc.addSpace(14);
    heading(QStringLiteral("Channels"), 12);
    doc.addSpace(6);
    QList<QStringList> channels;
    for (const export_texts::Metric &m : export_texts::pnlMetrics()) {
        // Deductions are negative in all three columns, as in the statement above: a COGS of 1200
        // prints as "-1,200.00".
        const auto value = [&](const FinancialTotals &totals) { return d::amount(export_texts::signedMetricOf(totals, m.key)); };
        // The order of the values must follow the titles given to addTable below: Total, Online,
        // POS.
        channels << QStringList{m.label, value(report.total), value(report.online), value(report.pos)};
    }
    doc.addTable({QStringLiteral("Metric"), QStringLiteral("Total"), QStringLiteral("Online"), QStringLiteral("POS")},
                 channels, d::statementTableStyle(4));

    // Without a comparison the document ends after the channels, with no empty section.
    if (comparison) {
        doc.addSpace(14);
        heading(QStringLiteral("Comparison (vs previous period)"), 12);
        doc.addSpace(6);
        QList<QStringList> rows;
        for (const export_texts::Metric &m : export_texts::comparisonMetrics()) {
            // Decides what the last column holds: a delta of 12.5 prints as "12.5%" only when the
            // change is a per-cent, otherwise a word such as "new" stands in its place.
            const auto change = export_texts::changeOf(*comparison, m.key);
            rows << QStringList{m.label, d::amount(export_texts::signedMetricOf(comparison->current.summary, m.key)),
                                d::amount(export_texts::signedMetricOf(comparison->previous.summary, m.key)),
                                change == export_texts::FigureChange::percent
                                    ? MoneyFormatter::formatNumber(comparison->delta(m.key), 1) + QLatin1Char('%')
                                    : export_texts::changeWord(change)};
        }
        doc.addTable({QStringLiteral("Metric"), QStringLiteral("Current"), QStringLiteral("Previous"),
                      QStringLiteral("Change %")},
                     rows, d::statementTableStyle(4));
    }
    doc.setFooter({8, false});
    co_return doc.finish();
}

QCoro::Task<QByteArray> ReportPdfDocuments::buildSalesPdf(QList<QStringList> rows, QString periodLabel,
                                                          SalesFinancialSummary summary) {
    namespace d = report_pdf_documents_detail;
    report_pdf::ReportPdfDocument doc(QPageLayout::Landscape, QStringLiteral("Sales Report"));
    const double width = doc.contentWidth();
    doc.addBlock(doc.text(QStringLiteral("Sales Report"), {20, true}, width));
    doc.addSpace(4);
    doc.addBlock(doc.text(QStringLiteral("Period: ") + periodLabel + QStringLiteral("  |  Generated: ") +
                              export_texts::generatedStamp() + QStringLiteral("  |  ") + QString::number(rows.size()) +
                              QStringLiteral(" transactions"),
                          {9, false}, width));
    doc.addSpace(12);

    constexpr double gap = 10;
    // A4 landscape less its 2 cm margins leaves about 728.5 pt, so each half is about 359.25 pt
    // wide.
    const double half = (width - gap) / 2;
    const d::Piece overall = d::summaryCard(
        doc, QStringLiteral("Income Statement (All)"),
        {{QStringLiteral("Gross Sales"), d::dollars(summary.grossSales)},
         {QStringLiteral("Discounts"), d::minusDollars(summary.discounts)},
         {QStringLiteral("Net Sales"), d::dollars(summary.netSales)},
         {QStringLiteral("Sales Tax"), d::dollars(summary.salesTax)},
         {QStringLiteral("Refunds"), d::dollars(summary.refunds)},  // not in the gross: nothing to take off
         {QStringLiteral("Net Revenue"), d::dollars(summary.netRevenue)},
         {QStringLiteral("Revenue Earned"), d::dollars(summary.recognizedIncome)},
         {QStringLiteral("Platform Fees"), d::minusDollars(summary.platformFees)},
         {QStringLiteral("Seller Net Payout"), d::dollars(summary.sellerNetPayout)},
         {QStringLiteral("Avg Order Value"), d::dollars(summary.averageOrderValue())}},
        half);
    // The 10 pt that each card keeps below its border separates these two, the same distance as
    // the gap between the halves.
    const d::Piece channels = pdf_blocks::columnPiece(
        {d::summaryCard(doc, QStringLiteral("Online Channel"), d::channelMetrics(summary.online), half),
         d::summaryCard(doc, QStringLiteral("POS Channel"), d::channelMetrics(summary.pos), half)});
    // Added as one block, so the cards stay together on a page.
    doc.addBlock(d::besideTop(overall, channels, half, gap));

    doc.addSpace(8);
    doc.addBlock(doc.text(QStringLiteral("Transaction Detail"), {9, true}, width));
    doc.addSpace(6);
    report_pdf::TableStyle style;
    // Fourteen columns share the page, and padding counts twice in each: 3 pt a side takes 84 pt
    // of the width, where 6 pt would take 168.
    style.padLeftRight = 3;
    style.padTopBottom = 4;
    style.shaded = true;
    // Each row must hold its texts in the order of these titles, as nothing but the position links
    // a cell to its column.
    doc.addTable({QStringLiteral("Reference #"), QStringLiteral("Channel"), QStringLiteral("Date"),
                  QStringLiteral("Subtotal"), QStringLiteral("Discount"), QStringLiteral("Net Sales"),
                  QStringLiteral("Tax"), QStringLiteral("Total"), QStringLiteral("Platform Fee"),
                  QStringLiteral("Seller Payout"), QStringLiteral("Payment"), QStringLiteral("Order Status"),
                  QStringLiteral("Payment Status"), QStringLiteral("Earned")},
                 rows, style);
    doc.setFooter({9, false});
    // Page breaks and the "Page 1 / 3" labels are settled only here, once the number of pages is
    // known; a table that runs on repeats its header row on each new page.
    co_return doc.finish();
}

} // namespace reports
