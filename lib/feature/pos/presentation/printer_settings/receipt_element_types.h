#pragma once

#include "feature/pos/printing/receipt_template_entity.h"

#include <QChar>
#include <QFont>
#include <QString>

#include <optional>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace pos {

// What the template screens call an element type.
QString receiptElementLabel(ReceiptElementType type);
// The type's glyph in the Material Icons font.
QChar receiptElementIconGlyph(ReceiptElementType type);
// The Material Icons font at `pixelSize`, and the text that draws `glyph` in it (a plain dot when
// the font is missing).
QFont materialGlyphFont(int pixelSize);
QString materialGlyphText(QChar glyph);
// Puts `glyph` on a label or a button.
template <class Target>
void setMaterialGlyph(Target *target, QChar glyph, int pixelSize) {
    target->setFont(materialGlyphFont(pixelSize));
    target->setText(materialGlyphText(glyph));
}
// A label drawing a Material Icons glyph at `pixelSize`.
QLabel *materialIconLabel(QChar glyph, int pixelSize, QWidget *parent = nullptr);
// Shows the image file scaled to fit `box`; false when there is none or it does not decode.
bool showImageFileIn(QLabel *box, const std::optional<QString> &path);
// A group title of the template sheets: small, bold, spaced, in the primary colour.
QLabel *sheetSectionTitle(const QString &text, QWidget *parent);
// Fills a template sheet: `header`, a divider and a scrolling column, which it gives back.
QWidget *addSheetBody(QVBoxLayout *sheetLayout, QWidget *header);

namespace material_glyph {
inline constexpr QChar image{0xE3F4};
inline constexpr QChar qrCode{0xEF6B};
inline constexpr QChar undo{0xE166};
inline constexpr QChar redo{0xE15A};
inline constexpr QChar preview{0xE8F4};
inline constexpr QChar list{0xE896};
inline constexpr QChar dragHandle{0xE25D};
inline constexpr QChar edit{0xE3C9};
inline constexpr QChar remove{0xE872};
inline constexpr QChar lock{0xE897};
inline constexpr QChar add{0xE145};
} // namespace material_glyph

} // namespace pos
