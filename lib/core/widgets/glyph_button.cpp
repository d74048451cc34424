/*
 * Builds a flat push button whose face, ring, hover and pressed colours come from its own style
 * sheet and whose glyph is drawn as an icon; the parent passed in owns it.
 */
#include "core/widgets/glyph_button.h"

#include "core/widgets/icon_font.h"

#include <QPushButton>
#include <QString>

namespace {

// HexArgb keeps the alpha channel, so a transparent face stays transparent; plain name() would
// drop it and give black.
QString glyphCss(const QColor &color) { return color.name(QColor::HexArgb); }

} // namespace

QPushButton *roundGlyphButton(QChar glyph, const QColor &ink, int diameter, const GlyphButtonLook &look,
                              QWidget *parent) {
    constexpr int kGlyphSize = 20;
    auto *button = new QPushButton(parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setFixedSize(diameter, diameter);
    const QString border = look.border.alpha() == 0 ? QStringLiteral("none") : QStringLiteral("1px solid ") + glyphCss(look.border);
    // The radius is an integer half, so 41 px gives 20.
    button->setStyleSheet(
        QStringLiteral("QPushButton{background:%1;border:%2;border-radius:%3px;padding:0px;}"
                       "QPushButton:hover{background:%4;}QPushButton:pressed{background:%5;}")
            .arg(glyphCss(look.face), border)
            .arg(diameter / 2)
            .arg(glyphCss(look.hover), glyphCss(look.pressed.isValid() ? look.pressed : look.hover)));
    button->setIcon(materialGlyphIcon(glyph, ink, kGlyphSize));
    button->setIconSize(QSize(kGlyphSize, kGlyphSize));
    return button;
}
