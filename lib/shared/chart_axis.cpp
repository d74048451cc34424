/*
 * Turns a series of values into axis ranges, then maps between data and plot pixels through them.
 * The scale and range go into the position and pointer functions, so drawing and hit testing have
 * to use the same range to agree. Nothing is kept between calls.
 */
#include "shared/chart_axis.h"

#include "core/utils/money_formatter.h"

#include <algorithm>
#include <cmath>

ChartYScale lineChartYScale(const QList<double> &values) {
    if (values.isEmpty()) return {};
    const double largest = *std::max_element(values.begin(), values.end());
    // An infinite or NaN largest value falls back to the default axis, as no grid step could be
    // taken from it.
    if (largest == 0 || !std::isfinite(largest)) return {};
    if (largest < 0) {
        const double smallest = *std::min_element(values.begin(), values.end());
        const double min = smallest * 1.25;
        return {min, 0, -min / 4};
    }
    const double max = largest * 1.25;
    return {0, max, max / 4};
}

ChartXRange lineChartXRange(int count) {
    if (count <= 1) return {-1, 1};
    return {0, double(count - 1)};
}

// Adding 4 before the integer division rounds up: 12 points give 16 / 5 = 3, so labels fall on 0,
// 3, 6 and 9.
int chartXLabelStep(int count) { return std::max(1, (count + 4) / 5); }

int chartXLabelIndex(double x, int count) {
    const double truncated = std::trunc(x);
    // Checked while still a double, because converting NaN or an out-of-range number to int is
    // undefined.
    if (!std::isfinite(truncated) || truncated < 0 || truncated >= count) return -1;
    const int i = int(truncated);
    return i % chartXLabelStep(count) == 0 ? i : -1;
}

QList<double> chartYLabelValues(const ChartYScale &scale) {
    QList<double> values;
    if (!(scale.gridStep > 0)) return values;
    // Lines fall on exact quarters; counting them avoids drift from repeated addition.
    const int lines = int(std::lround((scale.max - scale.min) / scale.gridStep));
    for (int i = 1; i < lines; ++i) values << scale.min + i * scale.gridStep;
    return values;
}

QString compactMoneyLabel(double value) {
    const double magnitude = std::abs(value);
    // An amount that rounds to nothing loses its sign, so -0.3 reads "$0".
    const QString sign = value < 0 && MoneyFormatter::roundTo(magnitude, 0) > 0 ? QStringLiteral("-") : QString();
    if (magnitude >= 1000) return sign + u'$' + MoneyFormatter::formatNumber(magnitude / 1000, 1) + u'k';
    return sign + u'$' + MoneyFormatter::formatNumber(magnitude, 0);
}

QPointF chartPosition(double x, double y, const ChartXRange &xRange, const ChartYScale &yScale, const QRectF &plot) {
    const double xSpan = xRange.max - xRange.min;
    const double ySpan = yScale.max - yScale.min;
    const double px = xSpan > 0 ? plot.left() + (x - xRange.min) / xSpan * plot.width() : plot.center().x();
    const double py = ySpan > 0 ? plot.bottom() - (y - yScale.min) / ySpan * plot.height() : plot.bottom();
    return {px, py};
}

int nearestChartPoint(double pixelX, int count, const ChartXRange &xRange, const QRectF &plot) {
    const double xSpan = xRange.max - xRange.min;
    if (count <= 0 || xSpan <= 0 || plot.width() <= 0) return -1;
    const double x = xRange.min + (pixelX - plot.left()) / plot.width() * xSpan;
    if (x < -0.5 || x > count - 0.5) return -1;
    // Both tolerated edges round outwards, -0.5 to -1 and count - 0.5 to count, so the clamp
    // brings them back to a real point.
    return int(std::clamp(std::round(x), 0.0, double(count - 1)));
}
