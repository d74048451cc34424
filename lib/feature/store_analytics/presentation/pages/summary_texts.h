#pragma once

#include "feature/store_analytics/domain/store_analytics_entities.h"

#include <QString>

#include <optional>

namespace store_analytics {

// The texts of the summary panel, through the one money formatter.
QString summaryMoneyText(double usd);          // "$1,234,567.89"
QString summaryCountText(int count);           // "1,234"
QString summaryRateText(double percent);       // "12.0%", not rescaled, no grouping
// The absolute change with one decimal: -12.34 reads "12.3%".
QString comparisonPercentText(double percent);
inline bool comparisonRises(double percent) { return percent >= 0; }
// Sign ("+", or U+2212 when negative), prefix, the absolute difference: two decimals when it has
// a fraction, none when whole: "−$250", "+$12.50", "+3".
QString comparisonDifferenceText(double difference, const QString &prefix);
// "01 Jun – 07 Jun" from the previous range, or none when it is missing or does not parse.
std::optional<QString> previousRangeLabel(const PeriodComparison &comparison);

} // namespace store_analytics
