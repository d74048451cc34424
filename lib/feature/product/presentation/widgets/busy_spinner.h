#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace product {

// A small turning ring, shown while something runs.
class BusySpinner final : public QWidget {
public:
    BusySpinner(int size, QColor color, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor color_;
    QVariantAnimation *turn_;
};

} // namespace product
