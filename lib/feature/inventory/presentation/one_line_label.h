#pragma once

#include <QLabel>
#include <QPainter>

namespace inventory {

// One line that ends in an ellipsis where the text does not fit; text() keeps the whole text.
class OneLineLabel final : public QLabel {
public:
    OneLineLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        const QRect area = contentsRect();
        painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

} // namespace inventory
