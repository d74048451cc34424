#pragma once

#include <QImage>
#include <QString>

namespace pos::customer_display {

// A QR symbol drawn for the screen: black square modules on white, error correction M.
class QrSymbol {
public:
    // Side of the symbol for the width the card offers: 28 less, kept within 220…300.
    static int sideFor(int availableWidth);

    // The symbol of `text` as a `side` × `side` picture with a white quiet margin of `margin`
    // around the modules. A text that cannot be encoded (or `side` too small) gives a null image.
    static QImage render(const QString &text, int side, int margin = 10);
};

} // namespace pos::customer_display
