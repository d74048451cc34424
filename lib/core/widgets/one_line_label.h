#pragma once

#include <QLabel>

// One line of plain text that ends in an ellipsis where it does not fit; text() keeps the whole
// text, and the label never asks for more width than it gets.
class OneLineLabel final : public QLabel {
public:
    OneLineLabel(const QString &text, QWidget *parent);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
