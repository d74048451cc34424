/*
 * Turns the summary's numbers and dates into display text without keeping any state; amounts and
 * counts go through MoneyFormatter, while the refund rate is printed directly.
 */
#include "feature/store_analytics/presentation/pages/summary_texts.h"

#include "core/utils/date_helpers.h"
#include "core/utils/money_formatter.h"

#include <QDateTime>
#include <QLocale>

#include <nlohmann/json.hpp>

#include <cmath>

namespace store_analytics {

QString summaryMoneyText(double usd) { return QStringLiteral("$") + MoneyFormatter::formatNumber(usd, 2); }

QString summaryCountText(int count) { return MoneyFormatter::formatNumber(count, 0); }

QString summaryRateText(double percent) { return QString::number(percent, 'f', 1) + u'%'; }

QString comparisonPercentText(double percent) { return MoneyFormatter::formatNumber(std::abs(percent), 1) + u'%'; }

QString comparisonDifferenceText(double difference, const QString &prefix) {
    const double magnitude = std::abs(difference);
    // Compared after rounding to cents, so a stray 3.001 reads "+3" rather than "+3.00", while
    // 12.5 keeps its decimals. A difference of zero takes the plus sign.
    const bool whole = MoneyFormatter::roundToCents(magnitude) == std::trunc(magnitude);
    const QString sign = difference < 0 ? QString(QChar(0x2212)) : QStringLiteral("+");
    return sign + prefix + MoneyFormatter::formatNumber(magnitude, whole ? 0 : 2);
}

std::optional<QString> previousRangeLabel(const PeriodComparison &comparison) {
    if (!comparison.hasPreviousRange()) return std::nullopt;
    const auto from = parseApiDateTime(Json(comparison.previousFrom.toStdString()));
    const auto to = parseApiDateTime(Json(comparison.previousTo.toStdString()));
    // Both ends must parse; half a range counts as none.
    if (!from || !to) return std::nullopt;
    // Month names in English like the rest of the figures, whatever the machine's locale.
    const QLocale english(QLocale::English);
    const QString pattern = QStringLiteral("dd MMM");
    // The days are those of the machine's time zone, so a time near midnight can show a different
    // day from the one in the API text.
    return english.toString(from->toLocalTime(), pattern) + QStringLiteral(" \u2013 ") +
           english.toString(to->toLocalTime(), pattern);
}

} // namespace store_analytics
