#pragma once

#include <QWidget>

class QVariantAnimation;

namespace pos::customer_display {

class PopLabel;

// Three dots waving in turn (a 1.2 s cycle).
class WavingDots : public QWidget {
    Q_OBJECT
public:
    explicit WavingDots(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {64, 20}; }
    void setEntrance(double opacity);
    // Opacity and scale of dot `index` at cycle time `t` (0…1).
    static double dotOpacity(double t, int index);
    static double dotScale(double t, int index);
    bool isWaving() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *cycle_;
    double t_ = 0.0;
    double entrance_ = 1.0;
};

// A soft background circle.
class Blob : public QWidget {
    Q_OBJECT
public:
    Blob(int diameter, QColor color, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor color_;
};

// The breathing circular badge with the shopping bag.
class WelcomeBadge : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeBadge(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {150, 150}; }
    void setEntrance(double scale, double opacity);
    void setBreath(double phase);  // 0…1: scale 0.94…1.06, glow 0.18…0.55

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double entranceScale_ = 1.0;
    double entranceOpacity_ = 1.0;
    double breathScale_ = 1.0;
    double glow_ = 0.18;
};

// The welcome view: badge, title, subtitle and waving dots over drifting circles.
class IdleView : public QWidget {
    Q_OBJECT
public:
    explicit IdleView(QWidget *parent = nullptr);
    // The drift value of the background circles (−8…8).
    double drift() const { return drift_; }
    // Runs the animations to their resting state (screenshots).
    void finishEntrance();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void placeBlobs();
    void applyEntrance(double progress);

    WelcomeBadge *badge_;
    PopLabel *title_;
    PopLabel *subtitle_;
    WavingDots *dots_;
    Blob *blobs_[4];
    QVariantAnimation *entrance_;
    QVariantAnimation *breath_;
    QVariantAnimation *driftCycle_;
    double drift_ = 0.0;
    bool entered_ = false;
};

} // namespace pos::customer_display
