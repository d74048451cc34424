#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

class QApplication;

enum class Brightness { light, dark };

// Every colour role of the application's two schemes.
struct AppColorScheme {
    Brightness brightness = Brightness::light;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
        surfaceContainerHighest;
    QColor onSurfaceVariant, outline, outlineVariant;
    QColor shadow, scrim, inverseSurface, onInverseSurface, inversePrimary, surfaceTint;

    static AppColorScheme light();
    static AppColorScheme dark();
    bool operator==(const AppColorScheme &) const = default;
};

enum class TextRole {
    displayLarge,
    displayMedium,
    displaySmall,
    headlineLarge,
    headlineMedium,
    headlineSmall,
    titleLarge,
    titleMedium,
    titleSmall,
    bodyLarge,
    bodyMedium,
    bodySmall,
    labelLarge,
    labelMedium,
    labelSmall,
};

struct TextStyle {
    QFont font;          // families, pixel size, weight, letter spacing
    QColor color;
    double lineHeight;   // multiple of the font size
};

// The look of every window: the light theme for the back office, the dark one for the customer
// display. Both come from one builder, so all controls draw from the same roles.
//
// Style-sheet hooks for widgets (dynamic properties; re-polish after changing one at run time):
//   QPushButton  variant = "elevated" (also the default) | "filled" | "outlined" | "text" | "fab" | "chip"
//   QFrame       card = "true" | dialog = "true" | sheet = "true" | listTile = "true" (with selected = "true")
//                divider = "true" (also HLine / VLine frames)
//   QLabel       textRole = "displayLarge" ... "labelSmall" (the TextRole names) | "fieldError"
//                badge = "true" | "small"
//   input fields error = "true"
// `font` made `factor` times as large, whether it is sized in pixels (as the theme's fonts are)
// or in points: scaling a pixel-sized font's point size would give a size below zero.
QFont scaledFont(QFont font, double factor);

class AppTheme {
public:
    static AppTheme light();
    static AppTheme dark();

    const AppColorScheme &colors() const { return scheme_; }
    Brightness brightness() const { return scheme_.brightness; }

    // "KantumruyPro" first, then the Khmer-capable fallbacks, in order.
    static QStringList fontFamilies();
    // The default text font (body medium size, regular weight).
    static QFont font();
    TextStyle textStyle(TextRole role) const;
    static QString textRoleName(TextRole role);

    QPalette palette() const { return palette_; }
    QString styleSheet() const { return styleSheet_; }

    // Fusion (with the theme's check box and radio indicators), the palette, the font and the
    // style sheet; loads the font files found in the assets' fonts folder.
    void apply(QApplication &app) const;

private:
    static AppTheme buildTheme(const AppColorScheme &scheme);

    AppColorScheme scheme_;
    QPalette palette_;
    QString styleSheet_;
};
