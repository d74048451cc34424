/*
 * Paints the onboarding illustrations with plain QPainter shapes. A panel widget holds the
 * painter's kind and loop value, applies its own opacity, shift and scale, and then hands over to
 * IllustrationPainter::paint. That draws a pulsing backdrop, one of four scenes around the centre,
 * and three drifting dots on top. The panel's setters ask for a repaint only when a value has
 * changed.
 */
#include "feature/onboarding/presentation/onboarding_illustrations.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>
#include <numbers>

namespace onboarding {

namespace {

const QColor kAccent(0xFF, 0xA2, 0x05);
const QColor kAmber(0x92, 0x40, 0x0E);
const QColor kGreen(0x4A, 0xDE, 0x80);

// Clamped because the opacities are often computed, and setAlphaF expects a value from 0 to 1.
QColor alpha(QColor color, double opacity) {
    color.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return color;
}
QColor white(double opacity) { return alpha(Qt::white, opacity); }
QColor black(double opacity) { return alpha(Qt::black, opacity); }

QRectF centred(QPointF c, double w, double h) { return {c.x() - w / 2, c.y() - h / 2, w, h}; }

void roundRect(QPainter &p, const QRectF &r, double radius, const QColor &color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(r, radius, radius);
}

void circle(QPainter &p, QPointF c, double r, const QColor &color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(c, r, r);
}

// Only the top corners rounded.
QPainterPath topRounded(const QRectF &r, double radius) {
    // Each corner is a quadratic curve with its control point on the square corner. The bottom
    // stays square so the shape can stand flat on a base line.
    QPainterPath path;
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + radius);
    path.quadTo(r.left(), r.top(), r.left() + radius, r.top());
    path.lineTo(r.right() - radius, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + radius);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    return path;
}

void paintStore(QPainter &p, QPointF c) {
    roundRect(p, centred(c + QPointF(0, 8), 130, 95), 10, white(0.92));
    roundRect(p, centred(c + QPointF(0, -38), 140, 18), 4, alpha(kAccent, 0.82));
    // No pen is set here: the helpers leave Qt::NoPen behind, and the triangles rely on it to have
    // no outline.
    p.setBrush(alpha(kAmber, 0.70));
    for (int i = 0; i < 4; ++i) {
        // Centred over the awning (-70 .. +70); starting at -52.5 would overhang it on the right.
        const double left = c.x() - 70 + 35 * i;
        const double base = c.y() - 47;
        // With the centre at x = 100 the four triangles start at 30, 65, 100 and 135, and the last
        // ends at 170, exactly the width of the awning.
        const QPointF tri[3] = {{left, base}, {left + 17.5, base - 15}, {left + 35, base}};
        p.drawPolygon(tri, 3);
    }
    for (double x : {-30.0, 12.0})
        for (double y : {-16.0, 20.0}) roundRect(p, centred(c + QPointF(x, y), 24, 24), 4, alpha(kAccent, 0.38));
    p.setBrush(alpha(kAccent, 0.25));
    p.drawPath(topRounded(centred(c + QPointF(0, 40), 28, 36), 5));
    circle(p, c + QPointF(10, 41), 3, alpha(kAccent, 0.55));
}

void paintProducts(QPainter &p, QPointF c) {
    struct Card {
        double x, y, a;
    };
    // Ordered from back to front, with rising opacity. The details on a card are scaled by the
    // same factor, so the accent block is 0.3 * 0.28 = 0.084 on the rear card and 0.276 on the
    // front one.
    for (const Card &card : {Card{18, 14, 0.28}, Card{-10, 6, 0.52}, Card{-28, -10, 0.92}}) {
        const QPointF at = c + QPointF(card.x, card.y);
        const QRectF shape = centred(at, 96, 118);
        roundRect(p, shape.translated(3, 4), 10, black(0.12));
        roundRect(p, shape, 10, white(card.a));
        roundRect(p, centred(at + QPointF(0, -28), 80, 52), 7, alpha(kAccent, 0.3 * card.a));
        roundRect(p, centred(at + QPointF(-12, 10), 44, 8), 4, alpha(kAccent, 0.65 * card.a));
        roundRect(p, centred(at + QPointF(0, 24), 68, 6), 3, white(0.5 * card.a));
        for (double dx : {-18.0, -2.0, 14.0}) circle(p, at + QPointF(dx, 38), 3.5, alpha(kAccent, 0.75 * card.a));
    }
}

void paintAnalytics(QPainter &p, QPointF c, double t) {
    constexpr double plot = 90;
    constexpr std::array<double, 5> bars{0.45, 0.72, 0.55, 0.90, 0.65};
    constexpr std::array<double, 5> trend{0.38, 0.62, 0.50, 0.84, 0.70};
    // The value 1.0 stands 90 above this line, so a bar of 0.90 is 81 high.
    const double base = c.y() + 38;

    p.setPen(QPen(white(0.12), 0.8));
    for (int k = 0; k < 5; ++k) {
        // The steps of 22.5 are quarters of the plot height; the fifth line falls at -52 + 90 =
        // 38, on the base line.
        const double y = c.y() - 52 + 22.5 * k;
        p.drawLine(QPointF(c.x() - 62, y), QPointF(c.x() + 62, y));
    }

    p.setPen(Qt::NoPen);
    for (int k = 0; k < 5; ++k) {
        // Five bars of 18 at a spacing of 26 run from -61 to -61 + 104 + 18 = 61, which centres
        // them.
        const double x = c.x() - 61 + 26 * k;
        const QRectF bar(x, base - plot * bars[k], 18, plot * bars[k]);
        QLinearGradient fill(bar.bottomLeft(), bar.topLeft());
        fill.setColorAt(0, white(0.40));
        fill.setColorAt(1, white(0.88));
        p.setBrush(fill);
        p.drawPath(topRounded(bar, 4));
        p.setBrush(alpha(kAccent, 0.80));
        p.drawPath(topRounded(QRectF(bar.left(), bar.top(), 18, 4), 4));
    }

    std::array<QPointF, 5> points;
    // The added 9 is half a bar's width and puts each point over the middle of its bar.
    for (int k = 0; k < 5; ++k) points[k] = QPointF(c.x() - 61 + 26 * k + 9, base - plot * trend[k]);
    QPainterPath line(points[0]);
    // The control points lie level with their end points, so the curve is flat at each point and
    // joins the next piece without a kink. The reach of 11.7 is 0.45 of the spacing.
    for (int k = 1; k < 5; ++k)
        line.cubicTo(QPointF(points[k - 1].x() + 11.7, points[k - 1].y()), QPointF(points[k].x() - 11.7, points[k].y()),
                     points[k]);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(white(0.80), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(line);
    for (const QPointF &pt : points) {
        // The halo grows from 4.5 to 6.5 as t goes from 0 to 1 and fades out completely; the dot
        // over it keeps its size.
        circle(p, pt, 4.5 + 2 * t, white(0.18 * (1 - t)));
        circle(p, pt, 4, white(0.92));
    }

    p.setPen(QPen(white(0.25), 1));
    p.drawLine(QPointF(c.x() - 62, base), QPointF(c.x() + 62, base));
}

void paintTeam(QPainter &p, QPointF c, double t) {
    struct Person {
        QPointF at;
        double r;
        double face;
    };
    const std::array<Person, 3> people{Person{c + QPointF(0, -38), 32, 0.95}, Person{c + QPointF(-50, 32), 26, 0.78},
                                       Person{c + QPointF(50, 32), 26, 0.78}};
    // The links are drawn before the people so that the discs cover the line ends.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(white(0.25), 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(people[0].at, people[1].at);
    p.drawLine(people[0].at, people[2].at);
    p.setPen(QPen(white(0.20), 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(people[1].at, people[2].at);

    for (const Person &person : people) {
        const double r = person.r;
        const QPointF at = person.at;
        circle(p, at + QPointF(2, 4), r, black(0.12));
        circle(p, at, r, white(person.face));
        circle(p, at + QPointF(0, -0.12 * r), 0.4 * r, alpha(kAccent, 0.55));
        p.setPen(Qt::NoPen);
        p.setBrush(alpha(kAccent, 0.38));
        // The lower half of the body's ellipse, closed through its centre.
        p.drawPie(centred(at + QPointF(0, 0.55 * r), 1.2 * r, 0.9 * r), 180 * 16, 180 * 16);
        p.setBrush(kGreen);
        p.setPen(QPen(Qt::white, 1.5));
        p.drawEllipse(at + QPointF(0.65 * r, 0.65 * r), 5, 5);
    }
    // The offset is 0.7 of the top person's radius of 32 to the right and upwards from their
    // centre, which puts the badge close to the rim.
    circle(p, c + QPointF(22.4, -60.4), 10 + 2 * t, alpha(kAccent, 0.90));
    circle(p, c + QPointF(22.4, -60.4), 4, Qt::white);
}

} // namespace

void IllustrationPainter::paint(QPainter &p, const QSizeF &size) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width(), h = size.height();
    // The smaller side sets the backdrop's size, so it fits a wide or a tall panel.
    const double s = std::min(w, h);
    const QPointF c(w / 2, h / 2);

    circle(p, c, s * 0.36 * (1 + 0.05 * t), white((8 + 4 * t) / 100));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(white(0.14 * (1 - t)), 1.5));
    // At t = 1 the ring's radius is 0.43 * 1.12 = 0.4816 of that side, still within the panel, and
    // its opacity has reached 0.
    const double ring = s * 0.43 * (1 + 0.12 * t);
    p.drawEllipse(c, ring, ring);

    // The scenes use fixed pixel offsets from the centre and do not grow with the panel. The store
    // and the products take no loop value and stand still.
    switch (kind) {
    case IllustrationKind::store: paintStore(p, c); break;
    case IllustrationKind::products: paintProducts(p, c); break;
    case IllustrationKind::analytics: paintAnalytics(p, c, t); break;
    case IllustrationKind::team: paintTeam(p, c, t); break;
    }

    // All three dots share one shift of a few pixels: t = 0.25 moves them 6 right and about 1.9
    // down.
    const QPointF drift(6 * std::sin(2 * std::numbers::pi * t), 5 * std::cos(1.5 * std::numbers::pi * t));
    circle(p, c + QPointF(-0.32 * w, -0.26 * h) + drift, 7, white(0.20));
    circle(p, c + QPointF(0.34 * w, -0.18 * h) + drift, 5, white(0.16));
    circle(p, c + QPointF(0.30 * w, 0.20 * h) + drift, 9, white(0.14));
    p.restore();
}

IllustrationPanel::IllustrationPanel(IllustrationKind kind, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("IllustrationPanel"));
    painter_.kind = kind;
    // Presses and drags pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void IllustrationPanel::repaintIfChanged(const IllustrationPainter &next) {
    // The comparison has to come before the assignment, or old and new would be equal.
    const bool changed = next.shouldRepaint(painter_);
    painter_ = next;
    if (changed) update();
}

void IllustrationPanel::setKind(IllustrationKind kind) { repaintIfChanged({kind, painter_.t}); }
void IllustrationPanel::setLoopValue(double t) { repaintIfChanged({painter_.kind, t}); }

void IllustrationPanel::setEntrance(double scale, double opacity, double shiftFraction) {
    // Exact comparison is enough here: it only saves a repaint when the same values are set again.
    if (scale == scale_ && opacity == opacity_ && shiftFraction == shiftFraction_) return;
    scale_ = scale;
    opacity_ = opacity;
    shiftFraction_ = shiftFraction;
    update();
}

void IllustrationPanel::setParallax(double dx) {
    if (dx == parallax_) return;
    parallax_ = dx;
    update();
}

void IllustrationPanel::paintEvent(QPaintEvent *) {
    if (opacity_ <= 0) return;
    QPainter p(this);
    p.setOpacity(opacity_);
    const QSizeF size = this->size();
    // The parallax is in pixels, the shift a share of the height: 0.1 on a panel 300 high moves it
    // down by 30.
    p.translate(parallax_, shiftFraction_ * size.height());
    // Moving the centre to the origin and back makes the scaling act around the middle. At a width
    // of 200 and a scale of 0.5 the left edge lands at 50 and the centre stays at 100.
    p.translate(size.width() / 2, size.height() / 2);
    p.scale(scale_, scale_);
    p.translate(-size.width() / 2, -size.height() / 2);
    painter_.paint(p, size);
}

} // namespace onboarding

#include "moc_onboarding_illustrations.cpp"
