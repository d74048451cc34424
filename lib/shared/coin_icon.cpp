/*
 * Builds a square picture once, in the constructor, and shows it as the label's pixmap. The static
 * function makes it at device resolution from the image file or, if that does not load, by
 * painting an outlined disc.
 */
#include "shared/coin_icon.h"

#include "core/i18n/i18n.h"

#include <QPainter>

#include <cmath>

CoinIcon::CoinIcon(int size, QWidget *parent) : QLabel(parent), size_(size) {
    setObjectName(QStringLiteral("coinIcon"));
    setFixedSize(size, size);
    // Rendered at twice the logical size or more, even on a screen with a ratio of 1.
    setPixmap(pixmap(size, devicePixelRatioF() < 2.0 ? 2.0 : devicePixelRatioF()));
    setStyleSheet(QStringLiteral("background:transparent;border:none;"));
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
}

QPixmap CoinIcon::pixmap(int size, qreal devicePixelRatio) {
    // Read from disk on the first call and kept for the rest of the run.
    static const QImage shipped(assetsDirectory() + QStringLiteral("/images/orvane-coin.png"));
    const int side = std::max(1, int(std::ceil(size * devicePixelRatio)));
    QPixmap out;
    if (!shipped.isNull()) {
        // Cover: fill the square, cutting what overflows.
        const QImage scaled = shipped.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        out = QPixmap::fromImage(scaled.copy((scaled.width() - side) / 2, (scaled.height() - side) / 2, side, side));
    } else {
        out = QPixmap(side, side);
        out.fill(Qt::transparent);
        QPainter painter(&out);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0xFFC107));
        painter.setPen(QPen(QColor(0xFF8F00), side / 10.0));
        painter.drawEllipse(QRectF(out.rect()).adjusted(side / 20.0, side / 20.0, -side / 20.0, -side / 20.0));
    }
    // Set after the painting, so the drawing code above works in device pixels.
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}
