#pragma once

// Small drawing helpers the label screens share: glyphs of the icon font, a turning ring, and
// the texts the label selectors show.

#include "core/widgets/icon_font.h"
#include "feature/pos/printing/product_label_config.h"

#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>

class QLabel;

namespace product {

namespace label_glyph {
inline constexpr QChar sync{0xE627};
inline constexpr QChar checkCircle{0xE86C};
inline constexpr QChar wifiOff{0xE648};
inline constexpr QChar wifi{0xE63E};
inline constexpr QChar networkCheck{0xE640};
inline constexpr QChar bluetooth{0xE1A7};
inline constexpr QChar bluetoothSearching{0xE1AA};
inline constexpr QChar bluetoothDisabled{0xE1A9};
inline constexpr QChar usb{0xE1E0};
inline constexpr QChar refresh{0xE5D5};
inline constexpr QChar save{0xE161};
inline constexpr QChar print{0xE8AD};
inline constexpr QChar tune{0xE429};
inline constexpr QChar label{0xE892};
inline constexpr QChar close{0xE5CD};
inline constexpr QChar radioOn{0xE837};
inline constexpr QChar radioOff{0xE836};
inline constexpr QChar add{0xE145};
inline constexpr QChar remove{0xE15B};
inline constexpr QChar router{0xE328};
} // namespace label_glyph

// A label drawing one glyph at `size` px in `color` on a transparent background (the product
// cards use it too).
QLabel *labelGlyph(QChar glyph, const QColor &color, int size, QWidget *parent);

// "Code 128", "Code 39", "EAN-13", "UPC-A", "QR Code".
QString barcodeTypeDisplayName(pos::BarcodeLabelType type);

} // namespace product
