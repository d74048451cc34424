/*
 * Draws a line chart with grid, labels, shaded area and hover tooltip, and slides from one set of
 * points to the next. setPoints() records what is on screen as the start and the new data as the
 * target; the animation then moves progress_ from 0 to 1 and asks for a repaint at each step.
 * paintEvent() draws the blend of both through drawnValue() and drawnScale(). Painting and hover
 * lookup share plotRect() and xRange(), so the pointer picks points where they are drawn.
 */
#include "shared/line_chart.h"

#include "core/theme/app_theme.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace line_chart_detail {

const QColor kGrid(0xEE, 0xEE, 0xEE);
const QColor kAxisText(0x66, 0x70, 0x85);
const QColor kTooltipFill(0x45, 0x5A, 0x64, 235);
constexpr int kTooltipMaxWidth = 120, kTooltipPadX = 16, kTooltipPadY = 8, kTooltipLift = 16;

// t = 0 gives `from` and t = 1 gives `to`; from 10 to 20 at 0.25 gives 12.5.
double lerp(double from, double to, double t) { return from + (to - from) * t; }

QFont sizedFont(const QFont &base, int pixels, QFont::Weight weight = QFont::Normal) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

} // namespace line_chart_detail

LineChart::LineChart(QWidget *parent)
    : QWidget(parent), lineColor_(AppColorScheme::light().primary), yLabelFormat_(compactMoneyLabel),
      animation_(new QVariantAnimation(this)) {
    // Without tracking, move events arrive only while a button is held, and hovering would show no
    // tooltip.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    animation_->setDuration(kAnimationMs);
    animation_->setEasingCurve(QEasingCurve::Linear);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        progress_ = value.toDouble();
        update();
    });
}

// The drawn values and scale have to be read before points_, toScale_ and progress_ are replaced.
// A point halfway from 10 to 20 when a new value of 40 arrives starts at 15, so the line does not
// jump.
void LineChart::setPoints(QList<LineChartPoint> points, bool animate) {
    QList<double> values;
    for (const auto &point : points) values << point.value;
    const ChartYScale scale = lineChartYScale(values);
    // Setting the same data again leaves a running animation undisturbed.
    if (hasPoints_ && points == points_ && scale == toScale_) return;
    // Start from what is on screen now; a list of another length rises from the axis.
    QList<double> from;
    const bool sameLength = hasPoints_ && points.size() == points_.size();
    for (int i = 0; i < points.size(); ++i)
        from << (sameLength ? drawnValue(i) : std::clamp(0.0, scale.min, scale.max));
    fromScale_ = hasPoints_ ? drawnScale() : scale;
    fromValues_ = from;
    toScale_ = scale;
    points_ = std::move(points);
    // A shorter list may no longer have the hovered point.
    if (hovered_ >= points_.size()) hovered_ = -1;
    animation_->stop();
    // The first list has nothing to move from, so it appears at once; progress 1 makes the blends
    // return their targets.
    const bool moves = animate && hasPoints_;
    hasPoints_ = true;
    progress_ = moves ? 0 : 1;
    if (moves) animation_->start();
    update();
}

void LineChart::setLineColor(const QColor &color) {
    lineColor_ = color;
    update();
}

void LineChart::setBare(bool bare) {
    bare_ = bare;
    update();
}

void LineChart::setLineWidth(double width) {
    lineWidth_ = width;
    update();
}

void LineChart::setYLabelFormat(std::function<QString(double)> format) {
    // Calling an empty std::function throws, so an empty format brings back the default one.
    yLabelFormat_ = format ? std::move(format) : std::function<QString(double)>(compactMoneyLabel);
    update();
}

QRectF LineChart::plotRect() const {
    if (bare_) {
        // Half the pen's width plus one pixel keeps the stroke from being cut at the widget's
        // edge: a width of 3 insets by 2.5.
        const double inset = lineWidth_ / 2 + 1;
        return QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    }
    // A widget smaller than its axes gets an empty plot, for which paintEvent() draws nothing.
    return QRectF(kLeftAxisWidth, 0, std::max(0, width() - kLeftAxisWidth), std::max(0, height() - kBottomAxisHeight));
}

QPointF LineChart::pointPosition(int index) const {
    if (index < 0 || index >= points_.size()) return {};
    // Uses the target value and scale, so during an animation this is where the point will end,
    // not where it is drawn.
    return chartPosition(index, points_[index].value, xRange(), toScale_, plotRect());
}

bool LineChart::isAnimating() const { return animation_->state() == QAbstractAnimation::Running; }

QString LineChart::tooltipText() const {
    return hovered_ >= 0 && hovered_ < points_.size() ? points_[hovered_].tooltip : QString();
}

double LineChart::drawnValue(int index) const {
    const double to = points_[index].value;
    // The index must lie within points_; a point without a start value is drawn at its target.
    return index < fromValues_.size() ? line_chart_detail::lerp(fromValues_[index], to, progress_) : to;
}

ChartYScale LineChart::drawnScale() const {
    using line_chart_detail::lerp;
    // The scale is blended along with the values, so grid and line move together.
    return {lerp(fromScale_.min, toScale_.min, progress_), lerp(fromScale_.max, toScale_.max, progress_),
            lerp(fromScale_.gridStep, toScale_.gridStep, progress_)};
}

void LineChart::paintEvent(QPaintEvent *) {
    namespace d = line_chart_detail;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plotRect();
    if (!hasPoints_ || plot.isEmpty()) return;
    const ChartYScale scale = drawnScale();
    const ChartXRange range = xRange();
    const auto at = [&](double x, double y) { return chartPosition(x, y, range, scale, plot); };

    // Grid lines at every step, ends included; the labels skip the two ends.
    p.setPen(QPen(d::kGrid, 1));
    // A scale from 0 to 100 in steps of 25 gives 4, and the inclusive loop draws five lines.
    // Rounding absorbs floating-point error in the division, and -1 makes the loop draw none on a
    // bare chart.
    const int lines = bare_ ? -1 : scale.gridStep > 0 ? int(std::lround((scale.max - scale.min) / scale.gridStep)) : 0;
    for (int i = 0; i <= lines; ++i) {
        const double y = at(0, scale.min + i * scale.gridStep).y();
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    p.setFont(d::sizedFont(font(), 10));
    p.setPen(d::kAxisText);
    // Label values come from the target scale but are positioned by the drawn one, so their text
    // stays fixed while they slide into place.
    for (double value : bare_ ? QList<double>() : chartYLabelValues(toScale_)) {
        const double y = at(0, value).y();
        p.drawText(QRectF(0, y - 10, kLeftAxisWidth - 4, 20), Qt::AlignRight | Qt::AlignVCenter, yLabelFormat_(value));
    }
    const int n = int(points_.size());
    for (int x = int(std::ceil(range.min)); x <= int(std::floor(range.max)); ++x) {
        const int i = chartXLabelIndex(x, n);
        if (bare_ || i < 0 || points_[i].xLabel.isEmpty()) continue;
        const double px = at(x, 0).x();
        p.drawText(QRectF(px - 30, plot.bottom() + 6, 60, kBottomAxisHeight - 6), Qt::AlignHCenter | Qt::AlignTop,
                   points_[i].xLabel);
    }

    QPainterPath line;
    for (int i = 0; i < n; ++i) {
        const QPointF point = at(i, drawnValue(i));
        if (i == 0) line.moveTo(point);
        else line.lineTo(point);
    }
    // Points outside the scale (below 0 on a positive axis) stay inside the chart's frame.
    p.save();
    // Two pixels of slack keep a line running along the plot's edge from losing part of its
    // stroke.
    p.setClipRect(plot.adjusted(-2, -2, 2, 2));
    // The area is filled towards zero, or towards the nearest end of the scale when zero lies
    // outside it: 20 for a scale from 20 to 80, -10 for one from -50 to -10.
    const double baseline = at(0, std::clamp(0.0, scale.min, scale.max)).y();
    if (n > 1 && !bare_) {
        QPainterPath area = line;
        // Drops from the last point to the baseline and runs back under the first, closing the
        // shape that the line leaves open.
        area.lineTo(at(n - 1, 0).x(), baseline);
        area.lineTo(at(0, 0).x(), baseline);
        area.closeSubpath();
        QLinearGradient fill(plot.topLeft(), plot.bottomLeft());
        QColor top = lineColor_;
        top.setAlphaF(0.22f);
        QColor bottom = lineColor_;
        bottom.setAlpha(0);
        fill.setColorAt(0, top);
        fill.setColorAt(1, bottom);
        p.fillPath(area, fill);
    }
    QPen pen(lineColor_, lineWidth_);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (n > 1) {
        p.drawPath(line);
    } else if (n == 1) {
        // A line of one point has no length: its point alone shows where it lies.
        p.setBrush(lineColor_);
        p.drawEllipse(line.currentPosition(), lineWidth_, lineWidth_);
    }
    p.restore();

    // The clip is already lifted here, so the ring and tooltip may reach beyond the plot.
    if (hovered_ < 0 || hovered_ >= n) return;
    // The touch indicator: a line down to the axis and a ringed dot on the point.
    const QPointF spot = at(hovered_, drawnValue(hovered_));
    QPen indicator(lineColor_, 2);
    p.setPen(indicator);
    p.drawLine(spot, QPointF(spot.x(), plot.bottom()));
    p.setBrush(Qt::white);
    p.drawEllipse(spot, 4, 4);

    const QFont tipFont = d::sizedFont(font(), 11, QFont::DemiBold);
    const QFontMetricsF metrics(tipFont);
    const QString text = points_[hovered_].tooltip;
    // The text wraps at 120 - 2 * 16 = 88 pixels; the height of 1000 just leaves room for wrapped
    // lines.
    const QRectF textBox = metrics.boundingRect(QRectF(0, 0, d::kTooltipMaxWidth - 2 * d::kTooltipPadX, 1000),
                                                Qt::AlignHCenter | Qt::TextWordWrap, text);
    const QSizeF box(textBox.width() + 2 * d::kTooltipPadX, textBox.height() + 2 * d::kTooltipPadY);
    QRectF tip(spot.x() - box.width() / 2, spot.y() - d::kTooltipLift - box.height(), box.width(), box.height());
    // Kept inside the widget so a point near an edge still shows its whole tooltip.
    tip.moveLeft(std::clamp(tip.left(), 0.0, std::max(0.0, width() - tip.width())));
    tip.moveTop(std::max(0.0, tip.top()));
    p.setPen(Qt::NoPen);
    p.setBrush(d::kTooltipFill);
    p.drawRoundedRect(tip, 4, 4);
    p.setPen(Qt::white);
    p.setFont(tipFont);
    p.drawText(tip.adjusted(d::kTooltipPadX, d::kTooltipPadY, -d::kTooltipPadX, -d::kTooltipPadY),
               Qt::AlignHCenter | Qt::TextWordWrap, text);
}

void LineChart::mouseMoveEvent(QMouseEvent *event) {
    const int nearest = nearestChartPoint(event->position().x(), int(points_.size()), xRange(), plotRect());
    // Repaints only when another point becomes the nearest, not on each pointer move.
    if (nearest != hovered_) {
        hovered_ = nearest;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void LineChart::leaveEvent(QEvent *event) {
    if (hovered_ != -1) {
        hovered_ = -1;
        update();
    }
    QWidget::leaveEvent(event);
}

#include "moc_line_chart.cpp"
