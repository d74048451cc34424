/*
 * Draws an on/off switch on top of a check box, so clicks, keys and the checked state stay with
 * QCheckBox and only size, hit area and painting are replaced. paintEvent reads the state, the
 * enabled flag and the accent afresh on each paint, so nothing drawn is cached. The drawing keeps
 * its fixed size and is centred in whatever rectangle the widget gets.
 */
#pragma once

#include <QCheckBox>
#include <QColor>
#include <QPainter>

// An on/off switch: a rounded track with a round thumb that sits right (on) or left (off). The
// whole control takes the click; keys and the checked state are a check box's. Without an accent
// it takes the palette's highlight colour.
class SwitchToggle final : public QCheckBox {
public:
    static constexpr int kWidth = 44;
    static constexpr int kHeight = 26;

    explicit SwitchToggle(QWidget *parent = nullptr) : QCheckBox(parent) {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setAccent(const QColor &accent) {
        accent_ = accent;
        update();
    }
    // Resolved at each call, so without an accent the switch follows a later palette change.
    QColor accent() const { return accent_.isValid() ? accent_ : palette().color(QPalette::Highlight); }

    QSize sizeHint() const override { return {kWidth, kHeight}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint &point) const override { return rect().contains(point); }

    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool on = isChecked();
        const QRectF box = QRectF(0, 0, kWidth, kHeight).translated((width() - kWidth) / 2.0, (height() - kHeight) / 2.0);
        const QRectF track = box.adjusted(2, 5, -2, -5);
        QColor trackColour = on ? accent() : QColor(0xBD, 0xBD, 0xBD);
        if (on) trackColour.setAlphaF(0.45f);
        // Replaces the 0.45 of a switched-on track, so it must come after that line.
        if (!isEnabled()) trackColour.setAlphaF(0.25f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(trackColour);
        painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);

        const double knob = box.height() - 4;
        // The thumb is 22 wide (26 - 4) and keeps 2 pixels from either end: its left edge is at 2
        // when off and at 44 - 22 - 2 = 20 when on, relative to the box.
        const QRectF thumb(on ? box.right() - knob - 2 : box.left() + 2, box.top() + 2, knob, knob);
        QColor thumbColour = on ? accent() : QColor(Qt::white);
        if (!isEnabled()) thumbColour = on ? thumbColour.lighter(150) : QColor(0xF2, 0xF2, 0xF2);
        painter.setPen(QPen(QColor(0, 0, 0, on ? 0 : 60), 1.0));
        painter.setBrush(thumbColour);
        painter.drawEllipse(thumb);
        if (hasFocus()) {
            painter.setPen(QPen(accent(), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), box.height() / 2, box.height() / 2);
        }
    }

private:
    QColor accent_;
};
