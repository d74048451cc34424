#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// A small turning arc, shown while something runs. It turns only while it is shown.
class BusySpinner final : public QWidget {
public:
    BusySpinner(int size, QColor color, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor color_;
    QVariantAnimation *turn_;
};
