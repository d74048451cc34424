/*
 * Encodes a text into a QR matrix and paints it at whole-pixel module size, centred on a white
 * square. Failures come back as a null image, with a logged warning if the encoder threw.
 */
#include "shared/qr_symbol.h"

#include "shared/symbol_codec.h"

#include <QDebug>
#include <QPainter>

#include <algorithm>

namespace qr_symbol_detail {

// The encoder's 0…8 scale: 1–2 is level L, 3–4 M, 5–6 Q, 7–8 H.
int eccScale(QrErrorCorrection level) {
    // Each level takes the upper value of its pair on the scale.
    switch (level) {
    case QrErrorCorrection::low: return 2;
    case QrErrorCorrection::medium: return 4;
    case QrErrorCorrection::quartile: return 6;
    case QrErrorCorrection::high: return 8;
    }
    return 4;
}

} // namespace qr_symbol_detail

// A width of 300 gives 272, 200 is raised to 220 and 400 is held at 300.
int QrSymbol::sideFor(int availableWidth) { return std::clamp(availableWidth - 28, 220, 300); }

QImage QrSymbol::render(const QString &text, int side, int margin, QrErrorCorrection level) {
    // With margins filling the whole side, no room would be left for modules.
    if (text.isEmpty() || side <= 2 * margin) return {};
    SymbolMatrix modules;
    try {
        modules = symbolCodec().encode({.format = SymbolFormat::qrCode, .text = text,
                                        .eccLevel = qr_symbol_detail::eccScale(level), .utf8 = false, .height = 0});
    } catch (const std::exception &e) {
        qWarning().noquote() << "[QrSymbol] the QR symbol could not be drawn:" << QString::fromUtf8(e.what());
        return {};
    }
    const int count = modules.width;
    const int room = side - 2 * margin;
    // More modules than pixels would make the module size 0; this check also guards the division
    // below.
    if (count <= 0 || count > room) return {};

    // Whole-pixel modules stay sharp; what is left over widens the margin evenly.
    const int module = room / count;
    // With side 220, margin 10 and 29 modules, room is 200 and a module 6 pixels; the symbol spans
    // 174 and starts at 23.
    const int offset = (side - module * count) / 2;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // One count serves both axes because a QR symbol is square.
    for (int y = 0; y < count; ++y)
        for (int x = 0; x < count; ++x)
            if (modules.at(x, y)) painter.drawRect(offset + x * module, offset + y * module, module, module);
    return image;
}
