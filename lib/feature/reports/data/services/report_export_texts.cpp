/*
 * Turns the dates and figures of the reports into the texts that the export files show. A date
 * text is first read by a quick parser for the server's form and, failing that, by the general
 * reader; LocalDates then gives its day and time on the local clock, remembering the zone offset
 * of each hour it has met. The free functions shortDate and dayKey use a LocalDates for one call
 * only, so that memory helps only a caller who keeps one object for many dates. The metric lists
 * hold labels and keys, and metricOf ties a key to its figure.
 */
#include "feature/reports/data/services/report_export_texts.h"

#include "core/utils/date_helpers.h"
#include "core/utils/money_formatter.h"
#include "feature/reports/data/services/sales_export_accounting.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>

namespace reports::export_texts {

namespace {
namespace export_texts_detail {

const QRegularExpression &dayPattern() {
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return pattern;
}

// A calendar day alone is that day at local midnight, not a UTC instant.
std::optional<QDateTime> localDateTime(const QString &text) {
    const QString trimmed = text.trimmed();
    if (dayPattern().match(trimmed).hasMatch()) {
        // The pattern checks only the shape: "2025-02-30" passes it but is no real day, and gives
        // nothing.
        const QDate day = QDate::fromString(trimmed, Qt::ISODate);
        if (!day.isValid()) return std::nullopt;
        return QDateTime(day, QTime(0, 0));
    }
    return parseApiDateTime(Json(trimmed.toStdString()));
}

// Reads exactly `count` ASCII digits: "2025" grows as 2, 20, 202, 2025. The length is checked
// first, so callers may ask beyond the end. `value` is meaningful only when the result is true, as
// a failed read may leave it half built.
bool asciiDigits(QStringView text, qsizetype at, int count, int &value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + (c - u'0');
    }
    return true;
}

// "yyyy-MM-ddTHH:mm[:ss[.fff]][Z|+HH[:mm]]", a space for the T allowed: the form the server
// sends, read by hand into UTC milliseconds. Any other form, or a value out of range, gives
// nothing and goes to the general reader.
std::optional<qint64> serverFormUtc(QStringView text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    // The length check has to come first: "2025-03-14T09:05" has 16 characters, and the fixed
    // positions after it are read without a check of their own.
    if (text.size() < 16 || !asciiDigits(text, 0, 4, year) || text[4] != u'-' || !asciiDigits(text, 5, 2, month) ||
        text[7] != u'-' || !asciiDigits(text, 8, 2, day) || (text[10] != u'T' && text[10] != u' ') ||
        !asciiDigits(text, 11, 2, hour) || text[13] != u':' || !asciiDigits(text, 14, 2, minute))
        return std::nullopt;
    qsizetype at = 16;
    if (at < text.size() && text[at] == u':') {
        if (!asciiDigits(text, at + 1, 2, second)) return std::nullopt;
        at += 3;
        if (at < text.size() && (text[at] == u'.' || text[at] == u',')) {
            const qsizetype start = ++at;
            int digit = 0;
            // Only milliseconds fit; finer digits are dropped.
            for (; at < text.size() && asciiDigits(text, at, 1, digit); ++at)
                if (at - start < 3) ms = ms * 10 + digit;
            // A decimal mark needs at least one digit after it.
            if (at == start) return std::nullopt;
            // Short fractions are filled up to milliseconds: ".5" becomes 5, 50, 500, while
            // ".123456" has already stopped at 123.
            for (qsizetype kept = at - start; kept < 3; ++kept) ms *= 10;
        }
    }
    // A text without a zone mark keeps the offset 0 and is therefore read as UTC.
    int offsetSeconds = 0;
    if (at < text.size() && (text[at] == u'Z' || text[at] == u'z')) {
        ++at;
    } else if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        // The forms "+08", "+0800" and "+08:00" all give 28800 seconds.
        const int sign = text[at] == u'-' ? -1 : 1;
        int hours = 0, minutes = 0;
        if (!asciiDigits(text, at + 1, 2, hours)) return std::nullopt;
        at += 3;
        if (at < text.size() && text[at] == u':') {
            if (!asciiDigits(text, at + 1, 2, minutes)) return std::nullopt;
            at += 3;
        } else if (asciiDigits(text, at, 2, minutes)) {
            at += 2;
        }
        if (hours > 23 || minutes > 59) return std::nullopt;
        offsetSeconds = sign * (hours * 3600 + minutes * 60);
    }
    const QDate date(year, month, day);
    // Text left over after the zone, a day that does not exist and a second of 60 are all turned
    // away here.
    if (at != text.size() || !date.isValid() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    constexpr qint64 kEpochDay = 2440588; // the Julian day of 1970-01-01
    // The offset is subtracted to get back to UTC: 1970-01-02T00:00+08:00 is 86400 - 28800 = 57600
    // seconds, or 57600000 milliseconds. Instants before 1970 come out negative.
    return ((date.toJulianDay() - kEpochDay) * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds) * 1000 + ms;
}

// "yyyy-MM-dd" of years 1 to 9999, the only ones the server sends, by hand; others as Qt writes them.
QString isoDay(QDate date) {
    if (date.year() < 1 || date.year() > 9999) return date.toString(Qt::ISODate);
    char16_t out[10];
    // Writes digits from the right and pads with zeros: month 3 in width 2 puts "3" at position 6,
    // then "0" at 5.
    const auto put = [&out](int at, int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10) out[at + i] = char16_t(u'0' + value % 10);
    };
    put(0, date.year(), 4);
    out[4] = u'-';
    put(5, date.month(), 2);
    out[7] = u'-';
    put(8, date.day(), 2);
    // The buffer has no terminator, so the length must be given.
    return QString(reinterpret_cast<const QChar *>(out), 10);
}

} // namespace export_texts_detail
} // namespace

QString shortDate(const QDateTime &local) { return local.toString(QStringLiteral("dd/MM/yyyy HH:mm")); }

// Starts with an empty offset memory each time; for many dates keep one LocalDates.
QString shortDate(const QString &date) { return LocalDates().shortDate(date); }

QString generatedStamp() { return shortDate(QDateTime::currentDateTime()); }

QString dayKey(const QString &date) { return LocalDates().dayKey(date); }

std::optional<LocalDates::Wall> LocalDates::local(const QString &text) {
    const QString trimmed = text.trimmed();
    if (const auto utc = export_texts_detail::serverFormUtc(trimmed)) {
        constexpr qint64 kHour = 3600 * 1000;
        // Rounds down for negative values too, where plain division would round towards zero: -1
        // ms belongs to hour -1, not to hour 0.
        const qint64 hour = *utc >= 0 ? *utc / kHour : -((-*utc + kHour - 1) / kHour);
        auto offset = hourOffsets_.constFind(hour);
        if (offset == hourOffsets_.constEnd()) {
            // Equal offsets at the first and last millisecond stand for the whole hour. If they
            // differ, the clock changes within the hour, and an empty entry is stored so that each
            // instant in it is looked up by itself.
            const int first = QDateTime::fromMSecsSinceEpoch(hour * kHour, Qt::LocalTime).offsetFromUtc();
            const int last = QDateTime::fromMSecsSinceEpoch(hour * kHour + kHour - 1, Qt::LocalTime).offsetFromUtc();
            offset = hourOffsets_.insert(hour, first == last ? std::optional(first) : std::nullopt);
        }
        // The shifted value is read as UTC just to get the local clock without a zone lookup:
        // 20:30 UTC at +08:00 gives 04:30 the next day. It is not the true instant, so only its
        // date and time are passed on.
        const QDateTime wall = *offset ? QDateTime::fromMSecsSinceEpoch(*utc + qint64(**offset) * 1000, Qt::UTC)
                                       : QDateTime::fromMSecsSinceEpoch(*utc, Qt::LocalTime);
        return Wall{wall.date(), wall.time()};
    }
    const auto general = export_texts_detail::localDateTime(trimmed);
    if (!general) return std::nullopt;
    return Wall{general->date(), general->time()};
}

// A text that cannot be read comes back unchanged, so the file still shows what was sent.
QString LocalDates::shortDate(const QString &date) {
    const auto wall = local(date);
    if (!wall) return date;
    if (wall->date.year() < 1 || wall->date.year() > 9999)
        return wall->date.toString(QStringLiteral("dd/MM/yyyy ")) + wall->time.toString(QStringLiteral("HH:mm"));
    // "dd/MM/yyyy HH:mm" by hand: a report writes one a row.
    const QString day = export_texts_detail::isoDay(wall->date);
    QString out;
    out.reserve(16);
    // Takes the parts from "2025-03-14" by position: day at 8, month at 5, year at 0. This needs a
    // four-digit year, hence the branch above.
    out.append(QStringView(day).mid(8, 2)).append(u'/').append(QStringView(day).mid(5, 2)).append(u'/');
    out.append(QStringView(day).left(4)).append(u' ');
    const auto twoDigits = [&out](int value) {
        out += QChar(char16_t(u'0' + value / 10));
        out += QChar(char16_t(u'0' + value % 10));
    };
    twoDigits(wall->time.hour());
    out += u':';
    twoDigits(wall->time.minute());
    return out;
}

// The key sorts by date as plain text. It is the local day, not the written one: at +08:00,
// "2025-03-14T20:30:00Z" gives "2025-03-15".
QString LocalDates::dayKey(const QString &date) {
    if (date.size() <= 9) return QStringLiteral("Undated");
    const QString head = date.left(10);
    int part = 0;
    // The digits are checked by hand first, and the slower pattern runs only when that fails.
    const bool asciiDay = export_texts_detail::asciiDigits(head, 0, 4, part) && head[4] == u'-' &&
                          export_texts_detail::asciiDigits(head, 5, 2, part) && head[7] == u'-' &&
                          export_texts_detail::asciiDigits(head, 8, 2, part);
    if (!asciiDay && !export_texts_detail::dayPattern().match(head).hasMatch()) return QStringLiteral("Undated");
    // The day of the machine's clock, as the report's day filters count it.
    if (const auto wall = local(date)) return export_texts_detail::isoDay(wall->date);
    // Starts like a day but cannot be read as a moment: the written day is kept.
    return head;
}

QString periodLabel(const std::optional<QString> &dateFrom, const std::optional<QString> &dateTo) {
    if (dateFrom && dateTo) return *dateFrom + QStringLiteral(" to ") + *dateTo;
    return QStringLiteral("All dates");
}

QString periodLabel(const SalesReportFilter &filter) { return periodLabel(filter.dateFrom, filter.dateTo); }

// The order is that of the statement's lines. Each key must be known to metricOf, which answers an
// unknown one with 0.0 and no error.
const QList<Metric> &pnlMetrics() {
    static const QList<Metric> metrics{
        {QStringLiteral("Gross Sales"), QStringLiteral("gross_sales")},
        {QStringLiteral("Discounts"), QStringLiteral("discounts")},
        {QStringLiteral("Net Sales"), QStringLiteral("net_sales")},
        {QStringLiteral("Refunds"), QStringLiteral("refunds")},
        {QStringLiteral("Net Revenue"), QStringLiteral("net_revenue")},
        {QStringLiteral("COGS"), QStringLiteral("cogs")},
        {QStringLiteral("Gross Profit"), QStringLiteral("gross_profit")},
        {QStringLiteral("Operating Expenses"), QStringLiteral("operating_expenses")},
        {QStringLiteral("Net Profit"), QStringLiteral("net_profit")},
        {QStringLiteral("Sales Tax (memo)"), QStringLiteral("sales_tax")},
    };
    return metrics;
}

const QList<Metric> &comparisonMetrics() {
    static const QList<Metric> metrics{
        {QStringLiteral("Gross Sales"), QStringLiteral("gross_sales")},
        {QStringLiteral("Net Revenue"), QStringLiteral("net_revenue")},
        {QStringLiteral("COGS"), QStringLiteral("cogs")},
        {QStringLiteral("Gross Profit"), QStringLiteral("gross_profit")},
        {QStringLiteral("Operating Expenses"), QStringLiteral("operating_expenses")},
        {QStringLiteral("Net Profit"), QStringLiteral("net_profit")},
        {QStringLiteral("Refunds"), QStringLiteral("refunds")},
    };
    return metrics;
}

double metricOf(const FinancialTotals &totals, const QString &key) {
    if (key == QLatin1String("gross_sales")) return totals.grossSales;
    if (key == QLatin1String("discounts")) return totals.discounts;
    if (key == QLatin1String("net_sales")) return totals.netSales;
    if (key == QLatin1String("refunds")) return totals.refunds;
    if (key == QLatin1String("net_revenue")) return totals.netRevenue;
    if (key == QLatin1String("cogs")) return totals.cogs;
    if (key == QLatin1String("gross_profit")) return totals.grossProfit;
    if (key == QLatin1String("operating_expenses")) return totals.operatingExpenses;
    if (key == QLatin1String("net_profit")) return totals.netProfit;
    if (key == QLatin1String("sales_tax")) return totals.salesTax;
    return 0.0;
}

// Deductions turn negative for the statement: refunds of 120 give -120. The test for zero avoids a
// negative zero, which could print with a minus sign.
double signedMetricOf(const FinancialTotals &totals, const QString &key) {
    const bool deduction = key == QLatin1String("discounts") || key == QLatin1String("refunds") ||
                           key == QLatin1String("cogs") || key == QLatin1String("operating_expenses");
    const double amount = metricOf(totals, key);
    // A deduction the server sent negative adds back; nothing deducted stays a plain zero.
    return deduction && amount != 0 ? -amount : amount;
}

FigureChange changeOf(const FinancialComparison &comparison, const QString &key) {
    // The leading `::` is needed, since the function of the same name here hides the global one.
    // Amounts go in unsigned by role, previous period first.
    return ::changeOf(metricOf(comparison.previous.summary, key), metricOf(comparison.current.summary, key));
}

QString changeWord(FigureChange change) {
    return change == FigureChange::fresh ? QStringLiteral("new") : QStringLiteral("—");
}

QList<StatementLine> statementLines(const FinancialTotals &t) {
    QList<StatementLine> lines;
    for (const Metric &metric : pnlMetrics()) {
        // Matched by key, so the longer label appears only in the statement and the shared metric
        // list keeps its short one.
        const bool commission = metric.key == QLatin1String("operating_expenses");
        lines.append({commission ? QStringLiteral("Operating Expenses (Commission)") : metric.label,
                      money(signedMetricOf(t, metric.key))});
    }
    return lines;
}

} // namespace reports::export_texts
