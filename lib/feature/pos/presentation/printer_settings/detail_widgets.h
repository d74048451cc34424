#pragma once

// Small pieces the printer settings screens draw with: glyphs of the Material font, section
// headers and a tappable choice row.

#include "core/widgets/icon_font.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QString>

#include <optional>

namespace pos::detail_ui {

namespace glyph {
inline constexpr QChar print{0xE8AD};
inline constexpr QChar receipt{0xE8B0};
inline constexpr QChar pdf{0xE415};
inline constexpr QChar share{0xE80D};
inline constexpr QChar chevronRight{0xE5CC};
inline constexpr QChar wifi{0xE63E};
inline constexpr QChar bluetooth{0xE1A7};
inline constexpr QChar usb{0xE1E0};
inline constexpr QChar router{0xE328};
inline constexpr QChar dialpad{0xE0BC};
inline constexpr QChar link{0xE157};
inline constexpr QChar search{0xE8B6};
inline constexpr QChar refresh{0xE5D5};
inline constexpr QChar checkCircle{0xE86C};
inline constexpr QChar tune{0xE429};
inline constexpr QChar cable{0xE8BE};
inline constexpr QChar edit{0xE3C9};
inline constexpr QChar save{0xE161};
inline constexpr QChar visible{0xE8F4};
inline constexpr QChar hidden{0xE8F5};
inline constexpr QChar image{0xE3F4};
inline constexpr QChar qrCode{0xEF6B};
inline constexpr QChar undo{0xE166};
inline constexpr QChar redo{0xE15A};
inline constexpr QChar list{0xE896};
inline constexpr QChar dragHandle{0xE25D};
inline constexpr QChar remove{0xE872};
inline constexpr QChar lock{0xE897};
inline constexpr QChar upload{0xE2C6};
inline constexpr QChar download{0xE2C4};
inline constexpr QChar star{0xE83A};
} // namespace glyph

inline const QColor kGreen{0x2E, 0x7D, 0x32};
inline const QColor kRed{0xC6, 0x28, 0x28};
inline const QColor kGrey{0x9E, 0x9E, 0x9E};

// Whether the icon font is there and has the glyph.
bool canDrawGlyph(QChar glyph);
// The glyph drawn in `color`; an empty icon where the icon font cannot draw it.
QIcon glyphIcon(QChar glyph, const QColor &color, int size = 20);
// Puts the glyph at `pixelSize` on a label or button, or `fallback` in the plain font where the
// icon font cannot draw it.
template <class Target>
void setGlyph(Target *target, QChar glyph, int pixelSize, const QString &fallback = QStringLiteral("•")) {
    QFont font;
    if (canDrawGlyph(glyph)) font = QFont(materialIconFontFamily());
    font.setPixelSize(pixelSize);
    target->setFont(font);
    target->setText(canDrawGlyph(glyph) ? QString(glyph) : fallback);
}
// Sets the glyph's colour, over a transparent background.
void tintGlyph(QLabel *label, const QColor &color);
// A fixed-size label showing the glyph as setGlyph does, in `color` when one is given.
QLabel *glyphLabel(QChar glyph, const QString &fallback, int pixelSize, QWidget *parent,
                   std::optional<QColor> color = std::nullopt);
QLabel *sectionHeader(const QString &text, QWidget *parent);
// A grey explanatory line that wraps.
QLabel *noteLabel(const QString &text, QWidget *parent);
// Deletes the items of `rows` and their widgets, all but the last `keep` (a closing stretch).
void clearLayoutRows(QLayout *rows, int keep = 0);

// One tappable row: a leading icon, a title with an optional subtitle below and a trailing mark.
class ChoiceRow final : public QPushButton {
    Q_OBJECT
public:
    ChoiceRow(QChar icon, const QColor &iconColor, const QString &title, const QString &subtitle, QWidget *parent);

    // Selected rows get a tinted background and a green check at the end.
    void setSelected(bool selected);
    // The mark at the end when not selected (a chevron for choices, nothing for devices).
    void setTrailing(QChar glyph);

private:
    void applyLook();

    QLabel *trailing_;
    QChar trailingGlyph_;
    bool selected_ = false;
};

} // namespace pos::detail_ui
