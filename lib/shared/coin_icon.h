#pragma once

#include <QLabel>

// The coin picture (assets/images/orvane-coin.png) as a square of `size`, scaled to cover; a
// drawn gold coin stands in when the file is missing. Decorative: no accessible name.
class CoinIcon final : public QLabel {
    Q_OBJECT
public:
    explicit CoinIcon(int size, QWidget *parent = nullptr);
    int iconSize() const { return size_; }

    // The picture at `size` device-independent pixels for `devicePixelRatio`.
    static QPixmap pixmap(int size, qreal devicePixelRatio = 1.0);

private:
    int size_;
};
