#pragma once

#include <QSizeF>
#include <QWidget>

class QPainter;

namespace onboarding {

// The picture of each step of the tour, in the order of the steps.
enum class IllustrationKind { store, products, analytics, team };

// Draws one illustration in code: a halo and a ring that breathe with the loop value t (0..1),
// the kind's picture around the centre, and three floating dots.
struct IllustrationPainter {
    IllustrationKind kind = IllustrationKind::store;
    double t = 0;

    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const IllustrationPainter &previous) const {
        return previous.kind != kind || previous.t != t;
    }
};

// Fills its whole area with one illustration. The entrance values (scale, opacity, a downward
// shift in fractions of its height) and a sideways shift in points let the tour animate it.
class IllustrationPanel final : public QWidget {
    Q_OBJECT
public:
    explicit IllustrationPanel(IllustrationKind kind, QWidget *parent = nullptr);

    IllustrationKind kind() const { return painter_.kind; }
    double loopValue() const { return painter_.t; }
    void setKind(IllustrationKind kind);
    void setLoopValue(double t);
    void setEntrance(double scale, double opacity, double shiftFraction);
    void setParallax(double dx);
    double parallax() const { return parallax_; }
    double entranceOpacity() const { return opacity_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void repaintIfChanged(const IllustrationPainter &next);

    IllustrationPainter painter_;
    double scale_ = 1, opacity_ = 1, shiftFraction_ = 0, parallax_ = 0;
};

} // namespace onboarding
