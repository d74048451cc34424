#pragma once

#include "feature/store_analytics/presentation/store_revenue_state.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class LineChart;
class QLabel;

namespace store_analytics {

// Point's label read as an ISO date or date-time, its two-digit day as written (no conversion to
// local time); empty when the label is not a date.
QString revenueDayLabel(const QString &label);
// The point's label, a line break, then its amount: "2026-06-01\n$1,234.50".
QString revenueTooltipText(const RevenuePoint &point);
// A value-axis label of the revenue chart whose grid lines lie `gridStep` apart: whole dollars
// (thousands from $1,000) while the step is a dollar or more, else as many decimals as tell the
// lines apart and at least the cents ("$0.25", "$0.003").
QString revenueAxisLabel(double value, double gridStep);
// Fewer than 7 of the days behind the forecast had sales, but some did.
inline bool forecastIsEstimate(const RevenueForecast &forecast) {
    return forecast.daysWithSales > 0 && forecast.daysWithSales < 7;
}

namespace overview_detail {

// The forecast card over the revenue line of the period, for a loaded revenue state. The line
// moves from `previous`, the points shown before, when there were any.
class RevenuePanel final : public QWidget {
    Q_OBJECT
public:
    RevenuePanel(const StoreRevenueLoaded &state, const std::optional<QList<RevenuePoint>> &previous,
                 QWidget *parent = nullptr);

    QStringList forecastValueTexts() const;
    bool showsEstimateBadge() const { return badge_ != nullptr; }
    // The basis line, or empty when the forecast is based on no days.
    QString basisText() const;
    // The chart, or null when there are no points and the no-data card shows.
    LineChart *chart() const { return chart_; }
    QWidget *noDataCard() const { return noData_; }

private:
    QWidget *forecastCard(const RevenueForecast &forecast);
    QWidget *chartCard(const StoreRevenueLoaded &state, const std::optional<QList<RevenuePoint>> &previous);

    QList<QLabel *> values_;
    QLabel *badge_ = nullptr;
    QLabel *basis_ = nullptr;
    LineChart *chart_ = nullptr;
    QWidget *noData_ = nullptr;
};

} // namespace overview_detail
} // namespace store_analytics
