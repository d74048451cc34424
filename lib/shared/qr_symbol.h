#pragma once

#include <QImage>
#include <QString>

// The error-correction levels of a QR symbol: about 7, 15, 25 and 30 percent of it restorable.
enum class QrErrorCorrection { low, medium, quartile, high };

// A QR symbol drawn for the screen: black square modules on white.
class QrSymbol {
public:
    // Side of the symbol for the width the card offers: 28 less, kept within 220…300.
    static int sideFor(int availableWidth);

    // The symbol of `text` as a `side` × `side` picture with a white quiet margin of `margin`
    // around the modules; the encoder picks the smallest version that holds the text at `level`.
    // A text that cannot be encoded (or `side` too small) gives a null image.
    static QImage render(const QString &text, int side, int margin = 10, QrErrorCorrection level = QrErrorCorrection::medium);
};
