/*
 * Turns values into spans around a ring and points back into sections. sectionSpans() lays the
 * spans end to end, pointAt() and degreesOf() convert between directions and screen offsets, and
 * hitTest() checks an offset against radii, spans and gaps. The functions keep no state, so the
 * caller must pass the same spans and radii it drew with.
 */
#include "shared/ring_geometry.h"

#include "core/utils/money_formatter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ring_geometry {

namespace ring_geometry_detail {

double normalised(double degrees) {
    // fmod keeps the sign of its input, so -90 stays -90 and becomes 270 below.
    const double turned = std::fmod(degrees, 360.0);
    return turned < 0 ? turned + 360.0 : turned;
}

// How far `degrees` lies clockwise past `start`, in [0, 360).
double past(double degrees, double start) { return normalised(degrees - start); }

} // namespace ring_geometry_detail

double drawnValue(double value) { return value > 0 ? value : kHairlineValue; }

QList<RingSpan> sectionSpans(const QList<double> &values, double startDegrees) {
    double total = 0;
    // Values 1 and 3 give 90 and 270 degrees. If all values are 0, each counts as the same
    // hairline and the ring is split evenly, without a division by zero.
    for (const double value : values) total += drawnValue(value);
    QList<RingSpan> spans;
    spans.reserve(values.size());
    double at = startDegrees;
    for (int i = 0; i < values.size(); ++i) {
        // The last span closes the turn exactly, whatever the rounding of the others.
        const double sweep = i + 1 == values.size() ? startDegrees + 360.0 - at : drawnValue(values[i]) / total * 360.0;
        spans.append({at, sweep});
        at += sweep;
    }
    return spans;
}

double shareOf(double value, double total) { return total > 0 ? value / total : 0.0; }

QString sharePercent(double share) { return MoneyFormatter::formatNumber(share * 100.0, 0) + u'%'; }

QString shareTitle(double share, double minShare) { return share >= minShare ? sharePercent(share) : QString(); }

QPointF pointAt(double degrees, double radius) {
    const double rad = degrees * std::numbers::pi / 180.0;
    return {radius * std::sin(rad), -radius * std::cos(rad)};
}

double degreesOf(QPointF offset) {
    // Passing x first and -y second measures the angle clockwise from twelve o'clock: the offset
    // (1, 0) gives 90.
    return ring_geometry_detail::normalised(std::atan2(offset.x(), -offset.y()) * 180.0 / std::numbers::pi);
}

int hitTest(QPointF offset, const QList<RingSpan> &spans, const QList<double> &outerRadii, double holeRadius,
            double gap) {
    const double distance = std::hypot(offset.x(), offset.y());
    if (distance < holeRadius || spans.isEmpty()) return -1;
    const double degrees = degreesOf(offset);
    int found = -1;
    for (int i = 0; i < spans.size(); ++i) {
        // The start is included and the end is not, so a shared border belongs to the later
        // section.
        if (ring_geometry_detail::past(degrees, spans[i].startDegrees) < spans[i].sweepDegrees) {
            found = i;
            break;
        }
    }
    if (found < 0 || found >= outerRadii.size() || distance > outerRadii[found]) return -1;
    if (spans.size() > 1) {
        // The gap is a straight band of `gap` width along each border ray.
        for (const RingSpan &span : spans) {
            const double apart = ring_geometry_detail::past(degrees, span.startDegrees);
            const double nearest = std::min(apart, 360.0 - apart);
            // The sine gives the distance to the border ray: at 60 pixels out with a gap of 2,
            // points within about 0.95 degrees miss. The 90 degree limit matters because the sine
            // falls to 0 again opposite the border, where there is no gap.
            if (nearest < 90.0 && distance * std::sin(nearest * std::numbers::pi / 180.0) < gap / 2.0) return -1;
        }
    }
    return found;
}

} // namespace ring_geometry
