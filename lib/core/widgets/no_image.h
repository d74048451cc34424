#pragma once

#include <QWidget>

// The placeholder for a missing picture: a light grey square with a grey picture mark centred.
class NoImage final : public QWidget {
    Q_OBJECT
public:
    explicit NoImage(int size, int markSize = 24, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int markSize_;
};
