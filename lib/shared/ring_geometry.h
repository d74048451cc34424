#pragma once

// Pure geometry of a ring chart: where each section lies, where its title goes and which section
// a point falls on. Angles are degrees clockwise from twelve o'clock (screen y grows downward).

#include <QList>
#include <QPointF>
#include <QString>

struct RingSpan {
    double startDegrees = 0;
    double sweepDegrees = 0;
    bool operator==(const RingSpan &) const = default;
};

namespace ring_geometry {

// A section of 0 or less keeps this value, so it stays a hairline rather than vanishing.
inline constexpr double kHairlineValue = 0.0001;

double drawnValue(double value);

// One span per value, in order, from `startDegrees` on, each taking its drawn value's share of the
// full turn; the spans together make exactly one turn. No values give no spans.
QList<RingSpan> sectionSpans(const QList<double> &values, double startDegrees = 0);

// value / total, or 0 when the total is not above 0.
double shareOf(double value, double total);
// The share as a whole percentage ("8%", ties away from zero), or empty below `minShare`.
QString shareTitle(double share, double minShare);
// The share as a whole percentage, whatever its size.
QString sharePercent(double share);

// The point at `radius` from the centre in the direction `degrees`, relative to the centre.
QPointF pointAt(double degrees, double radius);
// The direction of a point relative to the centre, in [0, 360).
double degreesOf(QPointF offset);

// The section under `offset` (relative to the centre), or -1: inside the hole, beyond the
// section's own outer radius, or within half the gap of a border between two sections.
int hitTest(QPointF offset, const QList<RingSpan> &spans, const QList<double> &outerRadii, double holeRadius,
            double gap);

} // namespace ring_geometry
