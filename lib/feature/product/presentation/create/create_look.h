#pragma once

// What the creation wizard's controls draw with: the back office's light scheme, colours as
// style sheet text, and the Material glyphs they show.

#include "core/theme/app_theme.h"
#include "core/widgets/icon_font.h"

#include <QChar>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QString>

namespace product::create_look {

namespace glyph {
inline constexpr QChar error{0xE000};
inline constexpr QChar sparkle{0xE65F};  // auto_awesome
inline constexpr QChar check{0xE5CA};
inline constexpr QChar close{0xE5CD};
inline constexpr QChar back{0xE5C4};
inline constexpr QChar forward{0xE5C8};
inline constexpr QChar rocket{0xEB9B};  // rocket_launch
} // namespace glyph

inline const AppColorScheme &colors() {
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

inline QColor tint(QColor color, double alpha) {
    color.setAlphaF(alpha);
    return color;
}

inline QString css(const QColor &color) { return color.name(QColor::HexArgb); }

inline QFont glyphFont(int size) {
    QFont font(materialIconFontFamily());
    font.setPixelSize(size);
    return font;
}

// The glyph, or nothing where the icon font is missing, so no box of a missing glyph shows.
inline QString glyphText(QChar mark) { return materialIconFontFamily().isEmpty() ? QString() : QString(mark); }

// One glyph in `color`, centred; clicks go through it to the control below.
inline QLabel *glyphLabel(QChar mark, int size, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(glyphText(mark), parent);
    label->setFont(glyphFont(size));
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(color)));
    return label;
}

// A button that lays its content out inside itself: at least as large as that content. The
// theme's style sheet gives buttons a minimum size of their own, which a layout does not widen.
inline void fitToContent(QPushButton *button) {
    if (QLayout *content = button->layout()) button->setMinimumSize(content->sizeHint());
}

} // namespace product::create_look
