/*
 * Declares the tiles of the seller home screen: a base class that handles hover and tap, two cards
 * that each hold a copy of one feature item, and two skeletons that take no taps. The cards pass
 * the item's callback to the base and add only their painting.
 */
#pragma once

#include "feature/seller/presentation/home/feature_items.h"

#include <QWidget>

class QVariantAnimation;
class QGraphicsDropShadowEffect;

namespace seller {

// Hover tracking shared by both tile kinds: a 150 ms blend between resting and hovered looks.
class HoverTile : public QWidget {
    Q_OBJECT
public:
    explicit HoverTile(std::function<void()> onTap, QWidget *parent = nullptr);

    // Switches as soon as the pointer enters or leaves, while hoverProgress() catches up over the
    // animation.
    bool isHovered() const { return hovered_; }
    // Tests: the tap as the pointer would give it.
    void tap();

protected:
    qreal hoverProgress() const { return progress_; }
    // Runs on each animation step, before the repaint is requested. Override it for looks that
    // live outside paintEvent(), such as a graphics effect.
    virtual void hoverProgressChanged() {}
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setHovered(bool hovered);

    std::function<void()> onTap_;
    bool hovered_ = false;
    // True from a left press on the tile until the next release.
    bool pressed_ = false;
    qreal progress_ = 0;
    // A child of the tile, which deletes it.
    QVariantAnimation *hover_ = nullptr;
};

class MainFeatureCard final : public HoverTile {
    Q_OBJECT
public:
    explicit MainFeatureCard(MainFeatureItem item, QWidget *parent = nullptr);
    const MainFeatureItem &item() const { return item_; }
    QString label() const { return item_.label; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void hoverProgressChanged() override;

private:
    MainFeatureItem item_;
    // Owned by the widget once installed as its graphics effect.
    QGraphicsDropShadowEffect *shadow_ = nullptr;
};

class SecondaryFeatureCard final : public HoverTile {
    Q_OBJECT
public:
    explicit SecondaryFeatureCard(SecondaryFeatureItem item, QWidget *parent = nullptr);
    const SecondaryFeatureItem &item() const { return item_; }
    QString label() const { return item_.label; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SecondaryFeatureItem item_;
};

class MainFeatureCardSkeleton final : public QWidget {
    Q_OBJECT
public:
    explicit MainFeatureCardSkeleton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class SecondaryFeatureCardSkeleton final : public QWidget {
    Q_OBJECT
public:
    explicit SecondaryFeatureCardSkeleton(QWidget *parent = nullptr);
};

} // namespace seller
