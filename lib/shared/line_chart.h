#pragma once

// A line chart of our own: one line through the points with a gradient area beneath it,
// horizontal grid lines, y labels on the left, x labels at the bottom, and a tooltip over the
// point nearest the pointer. A new set of points or a new scale moves there over 150 ms.

#include "shared/chart_axis.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QVariantAnimation;

struct LineChartPoint {
    QString xLabel;   // under the axis where the label step allows; may be empty
    QString tooltip;  // the whole tooltip text, lines split by "\n"
    double value = 0;
    bool operator==(const LineChartPoint &) const = default;
};

class LineChart final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLeftAxisWidth = 46, kBottomAxisHeight = 26, kAnimationMs = 150;

    explicit LineChart(QWidget *parent = nullptr);

    // Animates from what is drawn now, unless this is the first set or `animate` is false.
    void setPoints(QList<LineChartPoint> points, bool animate = true);
    QList<LineChartPoint> points() const { return points_; }
    void setLineColor(const QColor &color);
    // Only the line: no grid, axis labels or area beneath it, the plot filling the widget.
    void setBare(bool bare);
    void setLineWidth(double width);
    // The text of a y label; compact dollars unless set.
    void setYLabelFormat(std::function<QString(double)> format);

    ChartYScale yScale() const { return toScale_; }
    ChartXRange xRange() const { return lineChartXRange(int(points_.size())); }
    QRectF plotRect() const;
    // Where point `index` is drawn once any animation has finished.
    QPointF pointPosition(int index) const;
    bool isAnimating() const;
    // The point whose tooltip shows, or -1.
    int hoveredIndex() const { return hovered_; }
    QString tooltipText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    double drawnValue(int index) const;
    ChartYScale drawnScale() const;

    QList<LineChartPoint> points_;
    QList<double> fromValues_;
    ChartYScale fromScale_, toScale_;
    double progress_ = 1;
    bool hasPoints_ = false;
    bool bare_ = false;
    double lineWidth_ = 2.5;
    int hovered_ = -1;
    QColor lineColor_;
    std::function<QString(double)> yLabelFormat_;
    QVariantAnimation *animation_;
};
