/*
 * Draws a ring of coloured sections and reports which one the pointer is on. setSections() stores
 * the old look and the new target, and the animation moves progress_ from 0 to 1, repainting at
 * each step. Painting, hit testing and sectionCentre() each call layout(), which blends the two
 * states, scales the ring to the widget and derives the spans. They therefore agree on what is on
 * screen, even in the middle of an animation.
 */
#include "shared/ring_chart.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace ring_chart_detail {

// Below this sweep a section is drawn as a one-pixel line so that it stays visible.
constexpr double kHairlineDegrees = 0.5;

// Blends each channel, alpha included, in a straight line: t = 0 gives `from`, t = 1 gives `to`.
QColor mixed(const QColor &from, const QColor &to, double t) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

QPainterPath annularSector(QPointF centre, double inner, double outer, const RingSpan &span) {
    // QPainter's angles run counter-clockwise from three o'clock.
    const double start = 90.0 - span.startDegrees;
    // The negative sweep makes the arc run clockwise. A span from 0 over 90 degrees starts at Qt's
    // 90 (twelve o'clock) and ends at Qt's 0 (three o'clock).
    const double sweep = -span.sweepDegrees;
    QPainterPath path;
    const QRectF outerBox(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer);
    const QRectF innerBox(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner);
    path.arcMoveTo(outerBox, start);
    path.arcTo(outerBox, start, sweep);
    // The inner arc runs back from the end angle to the start, so arcTo joins the two arcs with
    // one straight edge and closeSubpath adds the other.
    path.arcTo(innerBox, start + sweep, -sweep);
    path.closeSubpath();
    return path;
}

} // namespace ring_chart_detail

RingChart::RingChart(QWidget *parent) : QWidget(parent), animation_(new QVariantAnimation(this)) {
    // Without tracking, move events come only while a button is held and hovering would report
    // nothing.
    setMouseTracking(true);
    animation_->setDuration(150);
    animation_->setEasingCurve(QEasingCurve::Linear);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        progress_ = value.toDouble();
        update();
    });
}

void RingChart::setSections(const QList<RingSection> &sections) {
    if (sections == target_) return;
    // Taken before target_ changes: if an animation is still running, the new one starts from the
    // half-blended look on screen rather than jumping.
    Layout now = layout();
    from_ = now.shown;
    target_ = sections;
    animation_->stop();
    // Nothing to blend from, no duration or a hidden widget: the new sections are shown at once.
    if (from_.isEmpty() || animation_->duration() <= 0 || !isVisible()) {
        progress_ = 1;
        update();
        return;
    }
    progress_ = 0;
    animation_->start();
}

void RingChart::setHoleRadius(double radius) {
    hole_ = radius;
    update();
}

void RingChart::setSectionGap(double gap) {
    gap_ = gap;
    update();
}

void RingChart::setFitRadius(double radius) {
    fitRadius_ = radius;
    update();
}

// A duration of 0 turns blending off, since setSections() then jumps to the end state.
void RingChart::setAnimationDuration(int milliseconds) { animation_->setDuration(std::max(0, milliseconds)); }

RingChart::Layout RingChart::layout() const {
    Layout out;
    out.centre = QRectF(rect()).center();
    // Only the target's sections are walked, so a section missing from the new list disappears at
    // once instead of shrinking.
    for (int i = 0; i < target_.size(); ++i) {
        RingSection section = target_[i];
        if (progress_ < 1) {
            // A section new to the chart grows from nothing; the others move from where they were.
            const RingSection start = i < from_.size() ? from_[i] : RingSection{section.color, 0, {}, section.radius};
            // Halfway from 10 to 30 the section counts as 20. The spans are computed from these
            // blended values, so the ring stays a full turn throughout.
            section.value = start.value + (section.value - start.value) * progress_;
            section.radius = start.radius + (section.radius - start.radius) * progress_;
            section.color = ring_chart_detail::mixed(start.color, section.color, progress_);
        }
        out.shown.append(section);
    }
    // Starting from fitRadius_ keeps the scale steady when a section grows up to that radius;
    // otherwise the whole ring would shrink as it grew.
    double thickest = fitRadius_;
    for (const auto &section : std::as_const(out.shown)) thickest = std::max(thickest, section.radius);
    const double room = std::min(width(), height()) / 2.0 - 1;
    // In a 120 by 120 widget the room is 59; a hole of 40 with a thickness of 40 needs 80, so
    // everything is scaled by 59 / 80 = 0.7375. A ring that fits is not enlarged, and a widget too
    // small for any ring gives scale 0.
    out.scale = hole_ + thickest > room && hole_ + thickest > 0 ? std::max(0.0, room) / (hole_ + thickest) : 1.0;
    QList<double> values;
    for (const auto &section : std::as_const(out.shown)) {
        values.append(section.value);
        out.outer.append((hole_ + section.radius) * out.scale);
    }
    out.spans = ring_geometry::sectionSpans(values);
    return out;
}

int RingChart::sectionAt(QPointF position) const {
    const Layout l = layout();
    // Hole and outer radii are passed scaled, but the gap is not, just as paintEvent() draws it.
    return ring_geometry::hitTest(position - l.centre, l.spans, l.outer, hole_ * l.scale, gap_);
}

QPointF RingChart::sectionCentre(int index) const {
    const Layout l = layout();
    // An index outside the sections yields the chart's centre.
    if (index < 0 || index >= l.spans.size()) return l.centre;
    const RingSpan &span = l.spans[index];
    return l.centre + ring_geometry::pointAt(span.startDegrees + span.sweepDegrees / 2, (hole_ * l.scale + l.outer[index]) / 2);
}

void RingChart::paintEvent(QPaintEvent *) {
    const Layout l = layout();
    if (l.spans.isEmpty()) return;
    const qreal ratio = devicePixelRatioF();
    // The ring is drawn on its own layer so that the gaps can be cut out of it.
    QImage layer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    // The image has device pixels, while this ratio lets the painter keep using widget
    // coordinates.
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    const double inner = hole_ * l.scale;
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < l.spans.size(); ++i) {
            p.setBrush(l.shown[i].color);
            if (l.spans.size() == 1) {
                QPainterPath ring;
                ring.addEllipse(l.centre, l.outer[i], l.outer[i]);
                // The path's default odd-even fill leaves the inner circle empty. A lone section
                // is drawn this way because it has no border to show.
                ring.addEllipse(l.centre, inner, inner);
                p.drawPath(ring);
            } else {
                p.drawPath(ring_chart_detail::annularSector(l.centre, inner, l.outer[i], l.spans[i]));
            }
        }
        if (l.spans.size() > 1 && gap_ > 0) {
            // Clear mode erases whatever the pen covers, so the pen's colour does not matter and
            // the widget's background shows through the gaps.
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            // Two pixels past the largest radius, so the cut also passes through the antialiased
            // outer edge.
            const double reach = *std::max_element(l.outer.begin(), l.outer.end()) + 2;
            p.setPen(QPen(Qt::black, gap_, Qt::SolidLine, Qt::FlatCap));
            for (const RingSpan &span : l.spans) p.drawLine(l.centre, l.centre + ring_geometry::pointAt(span.startDegrees, reach));
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        // Tiny sections would vanish in their gaps: each keeps a one-pixel line in its colour.
        for (int i = 0; i < l.spans.size(); ++i) {
            // This pass must follow the cutting, or the gaps would erase these lines too.
            if (l.spans.size() < 2 || l.spans[i].sweepDegrees >= ring_chart_detail::kHairlineDegrees) continue;
            const double mid = l.spans[i].startDegrees + l.spans[i].sweepDegrees / 2;
            p.setPen(QPen(l.shown[i].color, 1, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(l.centre + ring_geometry::pointAt(mid, inner), l.centre + ring_geometry::pointAt(mid, l.outer[i]));
        }
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawImage(QPointF(0, 0), layer);
    QFont font = p.font();
    font.setBold(true);
    // The title shrinks with the ring only down to a scale of 0.8: 11 * 0.8 = 8.8, which rounds to
    // 9 pixels.
    font.setPixelSize(std::max(8, int(std::lround(11 * std::max(l.scale, 0.8)))));
    p.setFont(font);
    p.setPen(Qt::white);
    for (int i = 0; i < l.spans.size(); ++i) {
        if (l.shown[i].title.isEmpty()) continue;
        const QPointF at = sectionCentre(i);
        p.drawText(QRectF(at.x() - 30, at.y() - 10, 60, 20), Qt::AlignCenter, l.shown[i].title);
    }
}

void RingChart::mousePressEvent(QMouseEvent *event) { Q_EMIT touched(sectionAt(event->position())); }

void RingChart::mouseMoveEvent(QMouseEvent *event) { Q_EMIT touched(sectionAt(event->position())); }

void RingChart::mouseReleaseEvent(QMouseEvent *) { Q_EMIT touched(-1); }

void RingChart::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    Q_EMIT touched(-1);
}

#include "moc_ring_chart.cpp"
