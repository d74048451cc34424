#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

class QVariantAnimation;

namespace uom {

// A rounded choice chip: an optional Material glyph and a text. The selected chip is filled with
// the primary colour; the change of look animates over 140 ms.
class UnitChip final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int animationMs = 140;

    UnitChip(QString text, QChar glyph, QColor idleBackground, QWidget *parent = nullptr);

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QChar glyph_;
    QColor idle_;
    bool selected_ = false;
    double blend_ = 0.0;  // 0 idle, 1 selected
    QVariantAnimation *animation_ = nullptr;
};

// The theme's primary colour as `widget` sees it (what the app bar fills with).
QColor unitPrimaryColor(const QWidget *widget);
// A Material Icons glyph as text in a label-sized font.
QFont unitGlyphFont(int pixelSize);

} // namespace uom
