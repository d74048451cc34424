#pragma once

#include "shared/ring_geometry.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class QVariantAnimation;

// One section of a ring chart: its colour, its value (0 or less keeps a hairline), the title
// drawn on it (empty for none) and its radius: the ring's thickness from the hole outward.
struct RingSection {
    QColor color;
    double value = 0;
    QString title;
    double radius = 40;
    bool operator==(const RingSection &) const = default;
};

// A ring chart drawn with QPainter: sections clockwise from twelve o'clock with a gap between
// them, a centre hole, white bold titles, and a report of the section under the pointer. When
// the widest ring would not fit its widget, the whole ring is scaled down to fit.
class RingChart final : public QWidget {
    Q_OBJECT
public:
    explicit RingChart(QWidget *parent = nullptr);

    // New sections blend in from the ones shown over the animation's duration.
    void setSections(const QList<RingSection> &sections);
    QList<RingSection> sections() const { return target_; }
    void setHoleRadius(double radius);
    double holeRadius() const { return hole_; }
    void setSectionGap(double gap);
    // The thickest ring the chart must leave room for (a touched section's radius).
    void setFitRadius(double radius);
    void setAnimationDuration(int milliseconds);

    // The section drawn under `position` (widget coordinates), or -1.
    int sectionAt(QPointF position) const;
    // The middle of a section's ring, in widget coordinates.
    QPointF sectionCentre(int index) const;

Q_SIGNALS:
    // On every pointer event: the section under the pointer while it is pressed, moving or
    // hovering; -1 when the interaction ends or no section is under it.
    void touched(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct Layout {
        QPointF centre;
        double scale = 1;
        QList<RingSection> shown;
        QList<RingSpan> spans;
        QList<double> outer;  // outer radius of each section, scaled
    };
    Layout layout() const;

    QList<RingSection> from_, target_;
    double progress_ = 1;
    double hole_ = 40, gap_ = 2, fitRadius_ = 0;
    QVariantAnimation *animation_;
};
