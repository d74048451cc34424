#pragma once

// Pure geometry of the line charts: value and index ranges, grid step, which axis labels show,
// where a value lands in the plot and which point a pointer is nearest. No widget state, so the
// report tabs and sheets that draw the same charts share these rules.

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

struct ChartYScale {
    double min = 0;
    double max = 10;
    double gridStep = 2.5;  // a quarter of the span
    bool operator==(const ChartYScale &) const = default;
};

struct ChartXRange {
    double min = 0;
    double max = 1;
    bool operator==(const ChartXRange &) const = default;
};

// From 0 to 1.25 times the largest value, grid lines every quarter; 0 to 10 when the largest is
// 0 or there is none. When every value lies below 0 the axis runs from 1.25 times the smallest
// value up to 0 instead, so the span is never empty nor inverted.
ChartYScale lineChartYScale(const QList<double> &values);

// From the first point (0) to the last (count - 1); a single point sits in the middle of -1..1 so
// the axis keeps a length.
ChartXRange lineChartXRange(int count);

// Every how many points an x label shows: max(1, ⌈count / 5⌉).
int chartXLabelStep(int count);

// The point whose label shows at `x` (truncated), or -1 when it is out of range or off the step.
int chartXLabelIndex(double x, int count);

// The grid values that carry a y label: every grid line but the two ends of the axis.
QList<double> chartYLabelValues(const ChartYScale &scale);

// "$2.5k" from 1000 on (one decimal, in thousands), "$750" below; a negative value leads with "-".
QString compactMoneyLabel(double value);

// Where (x, y) lands in `plot`: x from left to right, y from the bottom up.
QPointF chartPosition(double x, double y, const ChartXRange &xRange, const ChartYScale &yScale, const QRectF &plot);

// The point (0 .. count - 1) nearest to a pointer at horizontal position `pixelX` of `plot`, or
// -1 when there is none or the pointer lies farther than half a point's spacing outside the plot.
int nearestChartPoint(double pixelX, int count, const ChartXRange &xRange, const QRectF &plot);
