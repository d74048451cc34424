#pragma once

// The drawing parts of the coupon and flash-sale cards. They hold no logic: each shows what it is
// given and reports taps.

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QPainter;
class QToolButton;

namespace promotion {

// A Material glyph `size` px square in `color`; every card draws the same few, each painted once.
QIcon promotionGlyphIcon(QChar glyph, const QColor &color, int size);
// The glyph as a label of `size` px in `color`.
QLabel *promotionGlyphLabel(QChar glyph, const QColor &color, int size, QWidget *parent);
// `color` at `alpha` opacity.
QColor promotionTint(const QColor &color, double alpha);
// The text colour of a label or button.
void promotionSetTextColor(QWidget *widget, const QColor &color);
void promotionSetPixelFont(QWidget *widget, int size, QFont::Weight weight = QFont::Normal);

// A row layout without margins.
QHBoxLayout *promotionRow(int spacing);
// The thin rule above a card's actions.
QFrame *promotionDivider(QWidget *parent);

// The bordered, rounded body of a promotion card; its band (the coupon's accent stripe, the flash
// sale's header colours) is painted over the fill, inside the rounded shape.
class PromotionCardSurface final : public QWidget {
public:
    static constexpr int kRadius = 14;
    PromotionCardSurface(std::function<void(QPainter &, const QRect &)> band, const QString &name, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void(QPainter &, const QRect &)> band_;
};

// A compact text button with the icon before the label, both in `color`; disabled when `onPress`
// is empty.
QToolButton *promotionActionButton(QChar glyph, const QString &labelKey, const QColor &color,
                                   const std::function<void()> &onPress, const QString &name, QWidget *parent);

// A label on a rounded fill, optionally with an icon before the text. It pads and draws its text
// itself, since a style sheet's polish may reset a label's contents margins.
class PromotionPill final : public QLabel {
public:
    PromotionPill(const QString &text, QColor fill, QColor ink, QWidget *parent, QIcon icon = {});
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor fill_;
    QColor ink_;
    QIcon icon_;
};

// A thin bar filled to `share` (0..1) in `color` on a faint track of it. The share and the colour
// are readable as the properties "share" and "ink".
class PromotionShareBar final : public QWidget {
public:
    PromotionShareBar(double share, QColor color, const QString &name, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double share_;
    QColor color_;
};

} // namespace promotion
